// The time stamp put before a received line, on the screen and in a
// capture log: "[HH:MM:SS.mmm] " from the milliseconds since local
// midnight (Platform::local_millis).
#pragma once

#include <cstddef>
#include <cstdint>

namespace orn {

constexpr size_t kTimeStampLength = 15;
constexpr uint32_t kMillisPerDay = 24u * 60 * 60 * 1000;

// Writes the stamp (no NUL) into `out`; a time past midnight wraps.
void format_time_stamp(uint32_t millis, char (&out)[kTimeStampLength]);

}  // namespace orn
