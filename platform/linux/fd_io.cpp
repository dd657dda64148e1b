#include "platform/linux/fd_io.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orn::linuxhost {

bool write_fully(int fd, const uint8_t* buf, size_t n, int stall_ms) {
  while (n > 0) {
    ssize_t w = ::write(fd, buf, n);
    if (w > 0) {
      buf += w;
      n -= static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      int r = ::poll(&p, 1, stall_ms);
      if (r < 0 && errno == EINTR) continue;
      if (r == 0) return true;  // a stalled line is not a gone one
      if (r < 0 || (p.revents & (POLLERR | POLLNVAL))) return false;
      continue;
    }
    return false;
  }
  return true;
}

long read_ready(int fd, uint8_t* buf, size_t n) {
  for (;;) {
    ssize_t r = ::read(fd, buf, n);
    if (r > 0) return r;
    if (r == 0) return -1;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

bool set_nonblocking(int fd, bool on) {
  int fl = fcntl(fd, F_GETFL);
  if (fl < 0) return false;
  fl = on ? (fl | O_NONBLOCK) : (fl & ~O_NONBLOCK);
  return fcntl(fd, F_SETFL, fl) == 0;
}

long DuplexFd::read(uint8_t* buf, size_t n) {
  if (head_ < stash_.size()) {
    size_t k = std::min(n, stash_.size() - head_);
    std::memcpy(buf, stash_.data() + head_, k);
    head_ += k;
    if (head_ == stash_.size()) stash_.clear(), head_ = 0;
    return static_cast<long>(k);
  }
  if (ended_) return -1;
  return read_ready(fd_, buf, n);
}

bool DuplexFd::write(const uint8_t* buf, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd_, buf, n);
    if (w > 0) {
      buf += w;
      n -= static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    bool room = !ended_ && stash_.size() - head_ < kStashCap;
    pollfd p{fd_, static_cast<short>(POLLOUT | (room ? POLLIN : 0)), 0};
    int r = ::poll(&p, 1, 10000);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) return true;  // stalled for ten seconds: the rest is dropped
    if (r < 0 || (p.revents & POLLNVAL)) return false;
    if (room && (p.revents & (POLLIN | POLLHUP))) {
      uint8_t tmp[4096];
      long got = read_ready(fd_, tmp, sizeof tmp);
      if (got < 0)
        ended_ = true;
      else
        stash_.insert(stash_.end(), tmp, tmp + got);
      if (ended_ && !(p.revents & POLLOUT)) return false;
    }
  }
  return true;
}

int64_t monotonic_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace orn::linuxhost
