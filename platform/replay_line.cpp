/*
 * Feeds recorded bytes to a reader from an open file or from memory, the descriptor deciding
 * which. Both sources end in the same lasting state, after which read_some returns -1.
 */
#include "platform/replay_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orn {

ReplayLine::~ReplayLine() {
  if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<ReplayLine> ReplayLine::open_file(const std::string& path, std::string& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = "not a regular file";
    return nullptr;
  }
  std::unique_ptr<ReplayLine> line(new ReplayLine());
  line->fd_ = fd;
  return line;
}

long ReplayLine::read_some(uint8_t* buf, size_t n) {
  if (finished_) return -1;
  // Must return before read(), whose 0 for an empty request would be taken below as the end of the
  // file.
  if (n == 0) return 0;
  if (fd_ < 0) {
    // Ten bytes read four at a time give 4, 4, 2 and then -1.
    size_t left = bytes_.size() - at_;
    if (left == 0) {
      finished_ = true;
      return -1;
    }
    if (n > left) n = left;
    std::memcpy(buf, bytes_.data() + at_, n);
    at_ += n;
    return static_cast<long>(n);
  }
  for (;;) {
    ssize_t got = ::read(fd_, buf, n);
    if (got > 0) return static_cast<long>(got);
    if (got < 0 && errno == EINTR) continue;
    finished_ = true;  // the end, or a read error: the recording stops there
    return -1;
  }
}

}  // namespace orn
