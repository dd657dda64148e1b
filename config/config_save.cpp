// Saving goes through a temporary file in the same directory and a rename,
// so the old file stays whole until the new one is complete.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "config/config_file.h"
#include "config/config_load.h"
#include "core/context.h"

namespace orn {

namespace {

bool write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A new file gets the usual mode; a replaced one keeps its own.
mode_t file_mode(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool write_replacing(const std::string& path, const std::string& text) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  if (dir.back() != '/') dir += '/';
  std::string temp = dir + ".orn-save-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = write_all(fd, text) && ::fchmod(fd, file_mode(path)) == 0 && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace

bool save_configuration(Context& ctx) {
  if (!ctx.config_path[0]) return false;
  const SessionSettings& s = ctx.settings;
  int normal = ctx.term.reverse_screen ? s.back_colour : s.fore_colour;
  std::string text = format_configuration(s, ctx.config.pending_port, normal, ctx.config.line_spec);
  return write_replacing(ctx.plat.dos_path(ctx.config_path), text);
}

}  // namespace orn
