// A packets: the attributes a sender tells of a file before its data, as
// tag, tochar(length), value, one after another.  Pure functions, no I/O.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orn::kermit {

// Room for what build_attributes writes.
constexpr size_t kAttributesLength = 80;

// The file's length in bytes from a decoded attribute field: tag '1'
// (bytes), else tag '!' (kilobytes); -1 when neither is there whole.
long attribute_length(const uint8_t* a, size_t n);
// The file's date (tag '#', [yy]yymmdd[ hh:mm[:ss]], local time) as
// seconds since 1970; -1 when absent or not a date.
long attribute_date(const uint8_t* a, size_t n);

// What this engine tells of a file it sends: its type (text, or 8-bit
// binary), its date when `mtime` >= 0, its length in kilobytes and in
// bytes when `size` >= 0.  Returns the field's length.
size_t build_attributes(bool text, long size, long mtime, uint8_t out[kAttributesLength]);

}  // namespace orn::kermit
