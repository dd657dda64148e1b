// Small descriptor helpers shared by the lines and the host terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orn::linuxhost {

// Writes all of `buf` to a (possibly non-blocking) descriptor, waiting in
// poll() while it is full.  False when the descriptor is gone, or when it
// stays full for `stall_ms` (the rest is dropped).
bool write_fully(int fd, const uint8_t* buf, size_t n, int stall_ms = 10000);
// Non-blocking read: bytes read, 0 when none are ready, -1 at the end.
long read_ready(int fd, uint8_t* buf, size_t n);
bool set_nonblocking(int fd, bool on);
// A line's descriptor with both directions kept moving: while a write waits
// for room, bytes arriving the other way are read into a stash (up to
// `kStashCap`), so two programs writing at each other through a relay never
// stop each other.  Reads return the stash first.
class DuplexFd {
 public:
  static constexpr size_t kStashCap = 1 << 20;
  explicit DuplexFd(int fd = -1) : fd_(fd) {}
  int fd() const { return fd_; }
  void set_fd(int fd) { fd_ = fd; }
  long read(uint8_t* buf, size_t n);
  bool write(const uint8_t* buf, size_t n);
  bool stashed() const { return head_ < stash_.size() || ended_; }

 private:
  int fd_;
  std::vector<uint8_t> stash_;
  size_t head_ = 0;
  bool ended_ = false;  // the end was seen while stashing
};

// Milliseconds on the monotonic clock.
int64_t monotonic_ms();

}  // namespace orn::linuxhost
