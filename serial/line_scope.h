// Scoped changes a tool makes to the line, undone on every way out of the
// tool (done, cancel, CAN, time-out, write error, line lost).
#pragma once

#include <cstdint>

namespace orn {

struct Context;

// The line at 8 data bits, no parity, one stop bit for a transfer; the
// user's format comes back when the scope ends.  The UART is programmed
// only when the format differs.
class ScopedLineFormat8N1 {
 public:
  explicit ScopedLineFormat8N1(Context& ctx);
  ~ScopedLineFormat8N1();
  ScopedLineFormat8N1(const ScopedLineFormat8N1&) = delete;
  ScopedLineFormat8N1& operator=(const ScopedLineFormat8N1&) = delete;
  bool changed() const { return changed_; }

 private:
  Context& ctx_;
  bool changed_ = false;
  uint8_t word_ = 3, parity_ = 0, stop_ = 0;
};

// Received bytes stored unfiltered (no NUL dropped, bit 7 kept) while a
// transfer runs.
class ScopedRawReceive {
 public:
  explicit ScopedRawReceive(Context& ctx);
  ~ScopedRawReceive();
  ScopedRawReceive(const ScopedRawReceive&) = delete;
  ScopedRawReceive& operator=(const ScopedRawReceive&) = delete;

 private:
  Context& ctx_;
  uint8_t was_;
};

}  // namespace orn

namespace orn {

// While a transfer runs, a line whose far end waits by itself (a pty, a
// socket) is read as far as the kernel holds, into the ring's whole store;
// a serial device sees the ring and its flow control as always.
class ScopedBulkReceive {
 public:
  explicit ScopedBulkReceive(Context& ctx);
  ~ScopedBulkReceive();
  ScopedBulkReceive(const ScopedBulkReceive&) = delete;
  ScopedBulkReceive& operator=(const ScopedBulkReceive&) = delete;

 private:
  Context& ctx_;
  uint8_t was_;
};

}  // namespace orn
