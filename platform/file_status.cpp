/*
 * Turns stat and fstat results into one small status record or a yes/no answer; a failed call
 * gives an empty result or false.
 */
#include "platform/file_status.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace orn {

namespace {

FileStatus from_stat(const struct stat& st) {
  FileStatus s;
  s.size = static_cast<long>(st.st_size);
  s.mtime = static_cast<long>(st.st_mtime);
  // Drops the file type bits, which survive as the regular flag.
  s.mode = static_cast<unsigned>(st.st_mode & 07777);
  s.regular = S_ISREG(st.st_mode);
  return s;
}

}  // namespace

std::optional<FileStatus> file_status(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return from_stat(st);
}

// Gives the size the system knows; output still in the stream's buffer is not counted.
std::optional<FileStatus> file_status(std::FILE* f) {
  struct stat st;
  if (::fstat(::fileno(f), &st) != 0) return std::nullopt;
  return from_stat(st);
}

bool is_regular_file(const std::string& path) {
  std::optional<FileStatus> s = file_status(path);
  return s && s->regular;
}

bool is_char_device(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

bool set_file_times(const std::string& path, long mtime) {
  // utimensat takes the access time first, then the modification time.
  struct timespec t[2] = {{0, UTIME_NOW}, {static_cast<time_t>(mtime), 0}};
  return ::utimensat(AT_FDCWD, path.c_str(), t, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace orn
