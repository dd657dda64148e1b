// What the main loop does with received bytes, for tests above the
// terminal: a run from the ring handed to the terminal and taken as far
// as it went.
#pragma once

#include "core/context.h"
#include "serial/comm.h"
#include "serial/serial_state.h"
#include "terminal/terminal.h"

namespace orn::test {

// One run; returns the bytes the terminal took.
inline size_t show_one_run(Context& ctx) {
  const uint8_t* run = nullptr;
  size_t n = comm_peek_run(ctx, &run, kRingSize);
  size_t taken = term_feed(ctx, run, n);
  comm_take_run(ctx, taken);
  return taken;
}

// Everything that waits in the ring.
inline void show_ring(Context& ctx) {
  while (!ctx.serial.ring.empty()) show_one_run(ctx);
}

}  // namespace orn::test
