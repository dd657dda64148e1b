/*
 * Moves bytes through descriptors, retrying reads and writes that a signal interrupts and telling
 * a full or empty descriptor from one that is gone. DuplexFd::write queues its bytes and flushes
 * at once; later flush() calls move what is left. While more than kOutCap is queued, write() also
 * stashes input, which read() hands out before it touches the descriptor again.
 */
#include "platform/linux/fd_io.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/linux/host_terminal.h"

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

bool DuplexFd::flush() {
  if (stuck()) {
    // With nothing queued no write can show that the line takes bytes again, so a poll that does
    // not wait asks.
    pollfd p{fd_, POLLOUT, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT)) stuck_ = false;
  }
  while (out_head_ < out_.size()) {
    ssize_t w = ::write(fd_, out_.data() + out_head_, out_.size() - out_head_);
    if (w > 0) {
      out_head_ += static_cast<size_t>(w);
      progress_ms_ = monotonic_ms();
      stuck_ = false;
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    out_.clear();
    out_head_ = 0;
    return false;
  }
  if (out_head_ < out_.size() && monotonic_ms() - progress_ms_ >= kStallMs) {
    // progress_ms_ keeps its old value after a drop, so bytes queued while stuck are dropped by
    // the first flush that finds the descriptor still full.
    dropped_ += static_cast<long>(pending());
    out_head_ = out_.size();
    stuck_ = true;
  }
  if (out_head_ == out_.size()) {
    out_.clear();
    out_head_ = 0;
  }
  return true;
}

void DuplexFd::stash_input() {
  uint8_t tmp[4096];
  long got = read_ready(fd_, tmp, sizeof tmp);
  if (got < 0)
    ended_ = true;
  else
    stash_.insert(stash_.end(), tmp, tmp + got);
}

int64_t DuplexFd::stalled_ms() const {
  return pending() || stuck_ ? monotonic_ms() - progress_ms_ : 0;
}

bool DuplexFd::write(const uint8_t* buf, size_t n) {
  // The stall clock restarts when the queue was empty; otherwise idle time would count as a stall
  // and new bytes could be dropped at once.
  if (pending() == 0 && !stuck_) progress_ms_ = monotonic_ms();
  out_.insert(out_.end(), buf, buf + n);
  if (!flush()) return false;
  while (pending() > kOutCap && !quit_signalled()) {
    // Once the stash is full POLLIN is not asked for, since unread input would make poll() return
    // at once, over and over.
    bool room = !ended_ && stash_.size() - head_ < kStashCap;
    pollfd p[2] = {{fd_, static_cast<short>(POLLOUT | (room ? POLLIN : 0)), 0},
                   {wake_fd(), POLLIN, 0}};
    // The wait ends when the stall falls due, and flush() then drops the queue: 4 seconds after
    // the last byte taken, 6000 ms are left.
    int left = static_cast<int>(progress_ms_ + kStallMs - monotonic_ms());
    int r = ::poll(p, 2, left < 0 ? 0 : left);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || (p[0].revents & POLLNVAL)) return false;
    if (p[1].revents & POLLIN) drain_wake();  // the flags stay for the host
    if (room && (p[0].revents & (POLLIN | POLLHUP))) stash_input();
    if (!flush()) return false;
    // After the end of input, a descriptor that is not writable either counts as gone, without
    // waiting out the stall.
    if (ended_ && !(p[0].revents & POLLOUT) && pending() > 0) return false;
  }
  return true;
}

int64_t monotonic_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace orn::linuxhost
