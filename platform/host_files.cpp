#include "platform/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/file_status.h"

namespace orn {

namespace {

bool write_all(int fd, const uint8_t* data, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// A new file gets the usual mode; a replaced one keeps its own.
mode_t file_mode(const std::string& path) {
  if (auto st = file_status(path)) return st->mode;
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool regular(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// The descriptor was opened non-blocking so that a FIFO could not hold the
// open; a regular file is read and written the ordinary way.
bool make_blocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

std::FILE* stream_or_close(int fd, const char* how) {
  std::FILE* f = ::fdopen(fd, how);
  if (!f) ::close(fd);
  return f;
}

int write_flags(WriteMode mode) {
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  if (mode == WriteMode::kAppend) flags |= O_APPEND;
  if (mode == WriteMode::kNew) flags |= O_EXCL;
  return flags;
}

}  // namespace

std::FILE* open_regular_file(const std::string& path, bool follow_links) {
  int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW);
  int fd = ::open(path.c_str(), flags);
  if (fd < 0) return nullptr;
  if (!regular(fd) || !make_blocking(fd)) {
    ::close(fd);
    return nullptr;
  }
  return stream_or_close(fd, "rb");
}

std::FILE* open_for_writing(const std::string& path, WriteMode mode) {
  int fd = ::open(path.c_str(), write_flags(mode), 0666);
  if (fd < 0) return nullptr;
  // Emptied only once it is known to be a regular file.
  if (!regular(fd) || !make_blocking(fd) ||
      (mode == WriteMode::kReplace && ::ftruncate(fd, 0) != 0)) {
    ::close(fd);
    return nullptr;
  }
  return stream_or_close(fd, mode == WriteMode::kAppend ? "ab" : "wb");
}

bool file_exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool absent_or_regular(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode);
}

bool truncate_file(std::FILE* f, long length) {
  return std::fflush(f) == 0 && ::ftruncate(::fileno(f), length) == 0;
}

bool replace_file(const std::string& path, const void* data, size_t n) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
  std::string temp = dir + ".orn-save-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = write_all(fd, static_cast<const uint8_t*>(data), n) &&
            ::fchmod(fd, file_mode(path)) == 0 && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

void remove_regular_file(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
}

}  // namespace orn
