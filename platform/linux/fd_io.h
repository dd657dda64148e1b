// Small descriptor helpers shared by the lines and the host terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/line.h"

namespace orn::linuxhost {

// Writes all of `buf` to a (possibly non-blocking) descriptor, waiting in
// poll() while it is full.  False when the descriptor is gone, or when it
// stays full for `stall_ms` (the rest is dropped).
bool write_fully(int fd, const uint8_t* buf, size_t n, int stall_ms = 10000);
// Non-blocking read: bytes read, 0 when none are ready, -1 at the end.
long read_ready(int fd, uint8_t* buf, size_t n);
bool set_nonblocking(int fd, bool on);
// A line's descriptor with both directions kept moving.  Writes are queued
// and go out as the descriptor takes them (flush(), from the host's poll
// loop), so a line that stops reading never stops the program.  Only a
// writer more than `kOutCap` ahead (a transfer) waits, and then at most
// until a quit signal; while it waits, bytes arriving the other way are
// read into a stash (up to `kStashCap`), so two programs writing at each
// other through a relay never stop each other.  Reads return the stash
// first.  Queued bytes the line has not taken for `kStallMs` are dropped
// and counted; from then on the line counts as stalled, and what is written
// to it is dropped at once, until it takes a byte again.
class DuplexFd final : public WriteQueue {
 public:
  static constexpr size_t kStashCap = 1 << 20;
  static constexpr size_t kOutCap = 256 << 10;
  static constexpr int kStallMs = 10000;
  explicit DuplexFd(int fd = -1) : fd_(fd) {}
  int fd() const override { return fd_; }
  void set_fd(int fd) { fd_ = fd; }
  long read(uint8_t* buf, size_t n);
  // False when the descriptor is gone.
  bool write(const uint8_t* buf, size_t n);
  bool flush() override;
  size_t pending() const override { return out_.size() - out_head_; }
  // Nothing is queued, but the line has taken no byte since a stall
  // dropped what was: the host asks it whether it takes bytes again.
  bool stuck() const { return stuck_ && pending() == 0; }
  int64_t stalled_ms() const override;
  long take_dropped() override {
    long d = dropped_;
    dropped_ = 0;
    return d;
  }
  bool stashed() const { return head_ < stash_.size() || ended_; }

 private:
  void stash_input();
  int fd_;
  std::vector<uint8_t> stash_;
  size_t head_ = 0;
  bool ended_ = false;  // the end was seen while stashing
  std::vector<uint8_t> out_;
  size_t out_head_ = 0;
  int64_t progress_ms_ = 0;  // when the line last took a byte
  bool stuck_ = false;       // a stall dropped bytes and the line took none since
  long dropped_ = 0;
};

// Milliseconds on the monotonic clock.
int64_t monotonic_ms();

}  // namespace orn::linuxhost
