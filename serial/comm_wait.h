// The one way to wait: every engine, dialog and tool blocks here until a
// received byte is in the ring, a key is ready, or a deadline on the tick
// clock passes.  It blocks in the platform's wait (poll() on Linux), so an
// idle wait costs no CPU; on the test machine the virtual clock jumps to
// the deadline.  Deadlines are tick counts and survive the counter's wrap;
// the units (ticks_from_seconds, ...) and their arithmetic are
// platform/ticks.h, and these functions read the clock for it.
#pragma once

#include <cstdint>

#include "platform/ticks.h"
#include "serial/rx_ring.h"

namespace orn {

struct Context;

// What comm_get_byte_or_key returns besides a byte (and kNoByte, a
// time-out).
constexpr int kKeyReady = 0x101;  // a key waits; it is left for the caller
constexpr int kQuitting = 0x102;  // the machine wants the program to end

enum class WaitResult { kByte, kKey, kTimeout, kQuit };

// The tick count `ticks` from now.
uint32_t comm_deadline(Context& ctx, uint32_t ticks);
bool comm_deadline_passed(Context& ctx, uint32_t deadline);

// Blocks until a byte is in the ring, a key is ready (when `watch_keys`),
// `deadline` passes (kForever: never) or the machine wants to end.
WaitResult comm_wait_event(Context& ctx, uint32_t deadline, bool watch_keys = true);
// Blocks until the line has caught up (comm_line_caught_up), a byte is in
// the ring, a key is ready, `deadline` passes or the machine wants to end.
// False at the deadline and when quitting.
bool comm_wait_caught_up(Context& ctx, uint32_t deadline);
// The next byte within `ticks`, or kNoByte (also when quitting).
int comm_get_byte(Context& ctx, uint32_t ticks);
// The next byte before `deadline`; kNoByte at the deadline, kKeyReady when
// a key waits first, kQuitting when the program must end.
int comm_get_byte_until(Context& ctx, uint32_t deadline);
// The same with a limit of `ticks` from now.
int comm_get_byte_or_key(Context& ctx, uint32_t ticks);
// Waits `ticks` or until a key is ready; true when a key is ready.
// Received bytes stay in the ring.
bool comm_sleep(Context& ctx, uint32_t ticks, bool watch_keys = true);
// Waits n quarter seconds (at least one) whatever arrives meanwhile: keys
// and line bytes stay where they are.
void pause_quarters(Context& ctx, int n);

}  // namespace orn
