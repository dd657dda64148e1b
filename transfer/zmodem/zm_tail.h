// Where a ZMODEM peer's stream ends and its shell's text begins, in what
// the drain after a cancel took from the line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transfer/peer_text.h"

namespace orn::zm {

// The offset just past the last header, subpacket end (with its CRC, of
// 4 bytes when `crc32`) or cancel run in `data`; kNoUnitEnd when it ends
// inside one.  With none there, all of it is text from a peer that sends
// only headers; from one that sends data (`sends_data`) it is kNoUnitEnd,
// since the drain may start inside a subpacket.
size_t text_after_stream(const uint8_t* data, size_t n, bool crc32, bool sends_data);

}  // namespace orn::zm
