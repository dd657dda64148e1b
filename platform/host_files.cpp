/*
 * Opens, reads, replaces and checks host files, and turns failures into short texts for the user.
 * The openers open without blocking, check the type on the descriptor itself, then restore
 * blocking mode and wrap it in a stream, so the file checked is the file used. Saving a whole file
 * goes through a temporary file and a rename instead. The other functions look at a path or stream
 * and say why storing failed or how the length differs.
 */
#include "platform/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/file_status.h"

namespace orn {

namespace {

struct OwnFileRow {
  OwnFile kind;
  const char* noun;
  size_t limit;
};

// A configuration is a few dozen short lines; a script or a directory may
// be long, but one bigger than this is not one the user wrote.
constexpr OwnFileRow kOwnFiles[] = {
    {OwnFile::kConfiguration, "a configuration", 64 << 10},
    {OwnFile::kLoginScript, "a login script", 1 << 20},
    {OwnFile::kPhoneDirectory, "a phone directory", 1 << 20},
    {OwnFile::kHelp, "a help file", 1 << 20},
};

const OwnFileRow& own_row(OwnFile kind) {
  for (const OwnFileRow& r : kOwnFiles)
    if (r.kind == kind) return r;
  return kOwnFiles[0];
}

void tell(std::string* why, const std::string& text) {
  if (why) *why = text;
}

// Null means a regular file or a type not listed here, a mode of zero included; callers then use
// their own words.
const char* kind_words(mode_t mode) {
  if (S_ISLNK(mode)) return "a link, not followed";
  if (S_ISFIFO(mode)) return "a FIFO, not a file";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a file";
  if (S_ISSOCK(mode)) return "a socket, not a file";
  return nullptr;
}

// Why `path` could not be opened: what stands under the name when it is
// not a regular file, else the system's reason.
void tell_open_failure(std::string* why, const std::string& path, int error, bool follow) {
  if (!why) return;
  struct stat st;
  // The error was passed in by value because this call may overwrite errno.
  int r = follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  const char* kind = r == 0 ? kind_words(st.st_mode) : nullptr;
  *why = kind ? kind : std::strerror(error);
}

// write may take part of the data, so the loop advances by what was taken. An interrupted call is
// repeated, and a write of nothing is reported as a full disk instead of looping forever.
bool write_all(int fd, const uint8_t* data, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w == 0) errno = ENOSPC;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// A new file gets the usual mode; a replaced one keeps its own.
mode_t file_mode(const std::string& path) {
  if (auto st = file_status(path)) return st->mode;
  // umask can only be read by setting it, so the old mask is put back at once; a mask of 022 gives
  // mode 0644.
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool regular(int fd, struct stat& st) { return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode); }

// The descriptor was opened non-blocking so that a FIFO could not hold the
// open; a regular file is read and written the ordinary way.
bool make_blocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// Ownership of fd passes to the stream, whose fclose closes it; if no stream can be made, fd is
// closed here.
std::FILE* stream_or_close(int fd, const char* how) {
  std::FILE* f = ::fdopen(fd, how);
  if (!f) ::close(fd);
  return f;
}

int write_flags(WriteMode mode) {
  // O_TRUNC is absent because the caller empties the file after checking its type. O_NOFOLLOW
  // makes a link as the last component fail, and O_EXCL makes an existing name fail.
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  if (mode == WriteMode::kAppend) flags |= O_APPEND;
  if (mode == WriteMode::kNew) flags |= O_EXCL;
  return flags;
}

// A regular file opened for reading, with its status; -1 otherwise.
int open_regular_fd(const std::string& path, bool follow, struct stat& st, std::string* why) {
  int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
  int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    tell_open_failure(why, path, errno, follow);
    return -1;
  }
  if (!regular(fd, st)) {
    const char* kind = kind_words(st.st_mode);
    tell(why, kind ? kind : "not a file");
    ::close(fd);
    return -1;
  }
  if (!make_blocking(fd)) {
    tell(why, std::strerror(errno));
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string too_big(const OwnFileRow& row) {
  return "too big for " + std::string(row.noun) + " (over " + std::to_string(row.limit >> 10) +
         " KB)";
}

}  // namespace

std::FILE* open_regular_file(const std::string& path, bool follow_links, std::string* why) {
  // Zeroed so that a failed fstat leaves mode 0, for which kind_words gives null, rather than a
  // random type.
  struct stat st {};
  int fd = open_regular_fd(path, follow_links, st, why);
  return fd < 0 ? nullptr : stream_or_close(fd, "rb");
}

size_t own_file_limit(OwnFile kind) { return own_row(kind).limit; }

std::FILE* open_own_file(const std::string& path, OwnFile kind, std::string* why) {
  struct stat st {};
  int fd = open_regular_fd(path, false, st, why);
  if (fd < 0) return nullptr;
  if (static_cast<unsigned long long>(st.st_size) > own_row(kind).limit) {
    tell(why, too_big(own_row(kind)));
    ::close(fd);
    return nullptr;
  }
  return stream_or_close(fd, "rb");
}

bool read_own_file(const std::string& path, OwnFile kind, std::string& text, std::string* why) {
  text.clear();
  std::FILE* f = open_own_file(path, kind, why);
  if (!f) return false;
  // The size was checked at the open; a file still growing is read no
  // further than one byte past the limit.
  size_t limit = own_row(kind).limit;
  char buf[4096];
  size_t n;
  while (text.size() <= limit && (n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  bool failed = std::ferror(f) != 0;
  // Saved before fclose can change it.
  int error = errno;
  std::fclose(f);
  if (failed || text.size() > limit) {
    tell(why, failed ? std::strerror(error) : too_big(own_row(kind)));
    // The caller gets no partial file: text is empty after a failure.
    text.clear();
    return false;
  }
  return true;
}

std::FILE* open_for_writing(const std::string& path, WriteMode mode, std::string* why) {
  int fd = ::open(path.c_str(), write_flags(mode), 0666);
  if (fd < 0) {
    tell_open_failure(why, path, errno, false);
    return nullptr;
  }
  // Emptied only once it is known to be a regular file.
  struct stat st {};
  if (!regular(fd, st)) {
    const char* kind = kind_words(st.st_mode);
    tell(why, kind ? kind : "not a file");
    ::close(fd);
    return nullptr;
  }
  // A new file is already empty and an appended one must keep its bytes, so only kReplace
  // truncates.
  if (!make_blocking(fd) || (mode == WriteMode::kReplace && ::ftruncate(fd, 0) != 0)) {
    tell(why, std::strerror(errno));
    ::close(fd);
    return nullptr;
  }
  return stream_or_close(fd, mode == WriteMode::kAppend ? "ab" : "wb");
}

std::string write_failure(int error) {
  return error == ENOSPC || error == EDQUOT ? "Disk Full" : std::strerror(error);
}

std::string what_is_there(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return {};
  // The second stat overwrites st with the link's target, so a link is described by what it leads
  // to. A regular file, like a missing one, gives an empty string.
  if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0) return "a link that leads nowhere";
  const char* kind = kind_words(st.st_mode);
  return kind ? kind : S_ISREG(st.st_mode) ? "" : "not a file";
}

namespace {

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool is_folder(const std::string& path) {
  struct stat st;
  // A folder removed while it was open (the current one) has no links.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_nlink > 0;
}

}  // namespace

std::string storing_failure(const std::string& path, int error) {
  const std::string folder = folder_of(path);
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return "Disk Full";
    case EROFS:
      return "Read-only folder";
    case ENOENT:
    case ENOTDIR:
      if (!is_folder(folder)) return "No such folder";
      break;
    case EACCES:
    case EPERM:
      // Separates a folder that takes no new names from a refusal with another cause, such as the
      // file's own mode.
      if (is_folder(folder) && ::access(folder.c_str(), W_OK) != 0) return "Read-only folder";
      return "Permission denied";
    default:
      break;
  }
  return std::strerror(error);
}

std::string create_failure(const std::string& path) {
  const std::string folder = folder_of(path);
  if (!is_folder(folder)) return "No such folder";
  if (::access(folder.c_str(), W_OK) != 0) return storing_failure(path, errno);
  return {};
}

// Expects exactly length bytes: a size of 900 where 1000 are expected gives "Short by 100 bytes".
std::string stored_file_problem(const std::string& path, long length) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0)
    return is_folder(folder_of(path)) ? "File gone" : "No such folder";
  if (!S_ISREG(st.st_mode)) return kind_words(st.st_mode) ? kind_words(st.st_mode) : "not a file";
  if (st.st_size < length) return "Short by " + std::to_string(length - st.st_size) + " bytes";
  if (st.st_size > length) return "Long by " + std::to_string(st.st_size - length) + " bytes";
  return {};
}

// An open file can outlive its name, so a link count of 0 means it was deleted. Extra length is
// accepted here, and bytes still in the stream's buffer count as missing, so flush first.
std::string stored_file_problem(std::FILE* f, long length) {
  struct stat st;
  if (::fstat(::fileno(f), &st) != 0) return std::strerror(errno);
  if (st.st_nlink == 0) return "File gone";
  if (st.st_size < length) return "Short by " + std::to_string(length - st.st_size) + " bytes";
  return {};
}

bool file_exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool absent_or_regular(const std::string& path) {
  struct stat st;
  // ENOENT alone counts as absent; a folder that cannot be searched gives false.
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode);
}

bool truncate_file(std::FILE* f, long length) {
  // Flushed first, or buffered bytes would be written after the cut and could lengthen the file
  // again. The stream's position is not moved.
  return std::fflush(f) == 0 && ::ftruncate(::fileno(f), length) == 0;
}

bool replace_file(const std::string& path, const void* data, size_t n, std::string* why) {
  struct stat st;
  bool there = ::lstat(path.c_str(), &st) == 0;
  if (there && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    tell(why, kind_words(st.st_mode) ? kind_words(st.st_mode) : "not a file");
    return false;
  }
  // A rename would pass over a file its owner made read-only.
  if (there && S_ISREG(st.st_mode) && ::access(path.c_str(), W_OK) != 0) {
    tell(why, std::strerror(errno));
    return false;
  }
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
  // The temporary file sits in the target's own folder because rename cannot cross file systems.
  std::string temp = dir + ".orn-save-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    tell(why, write_failure(errno));
    return false;
  }
  // mkstemp makes the file with mode 0600, so the wanted mode is set explicitly. fsync comes
  // before the rename so that the name does not move to data not yet on disk.
  bool ok = write_all(fd, static_cast<const uint8_t*>(data), n) &&
            ::fchmod(fd, file_mode(path)) == 0 && ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  // The name switches in one step, and until then the old file is untouched. A link at path is
  // itself replaced, not its target.
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    tell(why, write_failure(error));
  }
  return ok;
}

// With lstat a link is not taken for its regular target, so links stay in place.
void remove_regular_file(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
}

}  // namespace orn
