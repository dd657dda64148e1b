// The line's program-wide records: the 4000-byte receive ring, the
// 128-byte queue of bytes held back by the host's XOFF, the flow-control
// flags (with the reasons the host is held) and the per-port interrupt
// bookkeeping.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "serial/rx_ring.h"

namespace orn {

// Sees every byte taken from the ring, by any reader (capture and the hex
// view hang here).
struct RxTap {
  void (*fn)(void* arg, const uint8_t* data, size_t n) = nullptr;
  void* arg = nullptr;
  bool operator==(const RxTap&) const = default;
};

// The taps hung on the ring, in the order they were hung; a free slot has
// no fn.
struct RxTaps {
  static constexpr int kMost = 4;
  RxTap slot[kMost];
  void pass(const uint8_t* data, size_t n) const {
    for (const RxTap& t : slot)
      if (t.fn && n) t.fn(t.arg, data, n);
  }
};

// Why the program holds the host (has sent XOFF, or dropped RTS with CTS
// flow): the ring's flow control, or a tool that must not miss a byte
// while it is busy (capture writing its file).
enum HostHold : uint8_t { kHoldRing = 0x01, kHoldTool = 0x02 };

struct TxPending {
  uint8_t bytes[128]{};
  uint16_t count = 0;
  uint16_t read_index = 0;
};

struct SerialState {
  RxRing ring;
  RxTaps taps;
  TxPending pending;
  uint8_t rx_throttled = 0;  // HostHold bits: the host is held, and for what
  uint16_t cts_ready = 0;
  uint8_t tx_held = 0;
  uint8_t held_shown = 0;  // row 1 says that typed bytes wait behind the hold
  uint8_t rx_raw = 0;
  // A transfer runs (ScopedBulkReceive): a line whose far end waits by
  // itself may fill the ring's whole store, and is never sent XOFF for it.
  uint8_t rx_bulk = 0;
  uint8_t rx_self_paced = 0;  // the line last asked for room waits by itself
  uint8_t irq_enabled[2]{};
  Vector saved_vectors[2]{};
  uint8_t line_ready = 0;  // the handler has been installed once
  // The speed the line last took; every line starts at 1200.
  uint32_t line_bps = 1200;
  uint8_t line_stalled = 0;  // the session's line takes nothing of what is queued
  uint8_t line_closed = 0;   // the session's line has closed (row 1 says so)
  // A device line that went away is tried again at reopen_at; once it is
  // back, row 1 says so until reopened_until.
  uint8_t reopen_armed = 0;
  uint8_t line_reopened = 0;
  uint32_t reopen_at = 0;
  uint32_t reopened_until = 0;
};

}  // namespace orn
