// The hex view: the last bytes taken from the receive ring, where the view
// stands in them, and the page it shows instead of the video page.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace orn {

struct HexView {
  // A power of two: byte k of the session is kept[k % kKept].
  static constexpr size_t kKept = 16 * 1024;
  bool open = false;
  // At the bottom: the view follows the bytes as they come.
  bool at_live = true;
  // Bytes taken since the view began listening; the last kKept are kept.
  uint64_t fed = 0;
  uint64_t top_row = 0;  // the row of 16 bytes on screen row 2
  uint64_t drawn_fed = 0;
  uint8_t kept[kKept]{};
  uint8_t page[kVideoBytes]{};
};

}  // namespace orn
