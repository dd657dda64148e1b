// Where a Kermit peer's packets end and its shell's text begins, in what
// the drain after a cancel took from the line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transfer/peer_text.h"

namespace orn::kermit {

// The offset just past the last whole packet in `data` (and the CR that
// ends it); 0 when there is no packet, kNoUnitEnd when the last is cut
// short.
// `data` must start where a packet ended.
size_t text_after_packets(const uint8_t* data, size_t n);

}  // namespace orn::kermit
