/*
 * Builds the waits for a byte, a key or a drained line on the platform's one blocking call. Each
 * loop tests its conditions before it blocks, so what is already there is seen at once and a
 * wake-up for anything else goes round again. The deadline stays fixed through the loop, so such
 * wake-ups never lengthen a wait.
 */
#include "serial/comm_wait.h"

#include "core/context.h"
#include "platform/ticks.h"
#include "serial/comm.h"
#include "serial/serial_state.h"

namespace orn {

uint32_t comm_deadline(Context& ctx, uint32_t ticks) {
  return deadline_after(ctx.plat.tick_count(), ticks);
}

bool comm_deadline_passed(Context& ctx, uint32_t deadline) {
  return deadline_passed(ctx.plat.tick_count(), deadline);
}

WaitResult comm_wait_event(Context& ctx, uint32_t deadline, bool watch_keys) {
  Platform& p = ctx.plat;
  for (;;) {
    // The order ranks the results: a waiting byte wins over a key, and either wins over a deadline
    // already passed.
    if (!ctx.serial.ring.empty()) return WaitResult::kByte;
    if (watch_keys && !p.kbd_buffer_empty()) return WaitResult::kKey;
    if (comm_deadline_passed(ctx, deadline)) return WaitResult::kTimeout;
    if (!p.wait(deadline)) return WaitResult::kQuit;
  }
}

bool comm_wait_caught_up(Context& ctx, uint32_t deadline) {
  Platform& p = ctx.plat;
  for (;;) {
    // True may also mean input is waiting, so a sender must ask comm_line_caught_up again before
    // it queues more.
    if (comm_line_caught_up(ctx) || !ctx.serial.ring.empty() || !p.kbd_buffer_empty()) return true;
    if (comm_deadline_passed(ctx, deadline)) return false;
    if (!p.wait(deadline)) return false;
  }
}

int comm_get_byte_until(Context& ctx, uint32_t deadline) {
  if (!ctx.serial.ring.empty()) return comm_read_byte(ctx);
  switch (comm_wait_event(ctx, deadline, true)) {
    case WaitResult::kByte:
      return comm_read_byte(ctx);
    case WaitResult::kKey:
      return kKeyReady;
    case WaitResult::kTimeout:
      return kNoByte;
    case WaitResult::kQuit:
      break;
  }
  return kQuitting;
}

// A byte the ring already holds is taken without a look at the clock: a
// deadline is only worth its cost when there is something to wait for.
int comm_get_byte_or_key(Context& ctx, uint32_t ticks) {
  if (!ctx.serial.ring.empty()) return comm_read_byte(ctx);
  return comm_get_byte_until(ctx, comm_deadline(ctx, ticks));
}

int comm_get_byte(Context& ctx, uint32_t ticks) {
  if (!ctx.serial.ring.empty()) return comm_read_byte(ctx);
  // A time-out and a quit both end as kNoByte here.
  if (comm_wait_event(ctx, comm_deadline(ctx, ticks), false) != WaitResult::kByte) return kNoByte;
  return comm_read_byte(ctx);
}

bool comm_sleep(Context& ctx, uint32_t ticks, bool watch_keys) {
  Platform& p = ctx.plat;
  uint32_t deadline = comm_deadline(ctx, ticks);
  for (;;) {
    if (watch_keys && !p.kbd_buffer_empty()) return true;
    if (comm_deadline_passed(ctx, deadline)) return false;
    if (!p.wait(deadline)) return false;
  }
}

void pause_quarters(Context& ctx, int n) {
  // Must precede the unsigned cast, which would turn -1 into 4294967295 quarters.
  if (n < 1) n = 1;
  comm_sleep(ctx, ticks_from_quarters(static_cast<uint32_t>(n)), false);
}

}  // namespace orn
