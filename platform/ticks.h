// Time on the tick clock as plain numbers: the units the program counts in
// and deadlines, with no clock behind them (serial/comm_wait.h reads the
// clock).  The counter runs at 18.2 Hz (1193182 / 65536) and wraps; a
// deadline is a tick count, and whether it has passed is the sign of the
// difference, so it holds across the wrap for any wait shorter than half
// the counter.
#pragma once

#include <cstdint>

namespace orn {

// A deadline that never passes.
constexpr uint32_t kForever = 0xFFFFFFFFu;

// Protocol time-outs count 18 ticks to the second.
constexpr uint32_t ticks_from_seconds(uint32_t s) { return s * 18; }
constexpr uint32_t ticks_from_tenths(uint32_t t) { return (t * 18 + 9) / 10; }
// The fewest ticks that last `s` seconds at the true rate: 18 a second
// and one more for every started five seconds.
constexpr uint32_t ticks_covering_seconds(uint32_t s) { return s * 18 + (s + 4) / 5; }
// Quarter seconds at 18.2 ticks a second, rounded down: 1, 2, 4 and 8
// quarters are 4, 9, 18 and 36 ticks.
constexpr uint32_t ticks_from_quarters(uint32_t q) { return q * 182 / 40; }

// The ticks in `ns` nanoseconds of a clock: the PIT runs at 1193182 Hz
// and the counter counts every 65536th pulse.  Whole seconds and the
// nanoseconds left are scaled apart, so nothing overflows 64 bits for
// centuries and each division is by a constant (a multiply, where a
// 128-bit product would call a library division at every clock read); the
// result is exact, since floor((s*P*10^9 + r*P) / (65536*10^9)) is
// floor((s*P + floor(r*P / 10^9)) / 65536).
constexpr uint64_t ticks_from_ns(uint64_t ns) {
  constexpr uint64_t kPit = 1193182, kNsPerSecond = 1000000000;
  return (ns / kNsPerSecond * kPit + ns % kNsPerSecond * kPit / kNsPerSecond) >> 16;
}

// The deadline `ticks` after `now`; never kForever, which would not pass.
constexpr uint32_t deadline_after(uint32_t now, uint32_t ticks) {
  uint32_t d = now + ticks;
  return d == kForever ? d - 1 : d;
}

constexpr bool deadline_passed(uint32_t now, uint32_t deadline) {
  return deadline != kForever && static_cast<int32_t>(now - deadline) >= 0;
}

// Of two deadlines, the one that passes first.
constexpr uint32_t earlier_deadline(uint32_t a, uint32_t b) {
  if (a == kForever) return b;
  if (b == kForever) return a;
  return static_cast<int32_t>(a - b) <= 0 ? a : b;
}

// The ticks from `now` to a deadline other than kForever; 0 once it has
// passed.
constexpr uint32_t ticks_left(uint32_t now, uint32_t deadline) {
  return deadline_passed(now, deadline) ? 0 : deadline - now;
}

}  // namespace orn
