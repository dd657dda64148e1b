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
