// A packets: the attributes a sender tells of a file before its data, as
// tag, tochar(length), value, one after another.  Pure functions, no I/O.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orn::kermit {

// The file's length in bytes from a decoded attribute field: tag '1'
// (bytes), else tag '!' (kilobytes); -1 when neither is there whole.
long attribute_length(const uint8_t* a, size_t n);

}  // namespace orn::kermit
