/*
 * Takes the line speed and the NUL count from the settings and the environment, and wraps the host
 * calls that read an open file's size and time and set a file's times.
 */
#include "transfer/zmodem/rbsb.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

#include "core/context.h"
#include "serial/comm.h"
#include "transfer/transfer_state.h"

namespace orn::zm {

long line_speed(const Context& ctx) { return baud_rate(ctx.settings.baud_index); }

int read_znulls(Context& ctx) {
  std::string v = ctx.plat.getenv("ZNULLS");
  // An unset or empty ZNULLS keeps the last count; text that does not start with a number gives 0,
  // and 5000 becomes 1024.
  if (!v.empty()) {
    long n = std::strtol(v.c_str(), nullptr, 10);
    // A NUL run longer than a subpacket only slows the line.
    ctx.transfer.znulls = n < 0 ? 0 : n > 1024 ? 1024 : static_cast<int>(n);
  }
  return ctx.transfer.znulls;
}

std::string host_path(const Context& ctx, const std::string& name) {
  return ctx.plat.dos_path(name);
}

bool file_status(std::FILE* f, long& length, long& mtime) {
  struct stat st {};
  if (fstat(fileno(f), &st) != 0) return false;
  length = static_cast<long>(st.st_size);
  mtime = static_cast<long>(st.st_mtime);
  return true;
}

bool set_file_times(const std::string& path, long mtime) {
  struct timespec t[2];
  // Slot 0 is the access time, set to now; slot 1 is the modification time.
  t[0].tv_sec = std::time(nullptr);
  t[0].tv_nsec = 0;
  t[1].tv_sec = mtime;
  t[1].tv_nsec = 0;
  return utimensat(AT_FDCWD, path.c_str(), t, 0) == 0;
}

}  // namespace orn::zm
