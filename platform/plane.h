// What a cell of a page shows, read through its code-point plane: the
// readers of the screen (the renderer, the screen dump) ask here, so a
// character beyond code page 437 is shown the same everywhere.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace orn {

struct CellGlyph {
  uint32_t code = 0;  // the character (0 in the right half of a wide one)
  uint16_t mark = 0;  // a combining mark over it, or 0
  // 2: the left half of a wide character whose right half is there too;
  // 0: that right half, which shows nothing of its own; 1 otherwise.
  uint8_t columns = 1;
  bool operator==(const CellGlyph&) const = default;
};

// Column `col` (0-based) of a row: its 80 cells of the page (character,
// attribute) and of the plane (null: none).  A plane entry counts only
// while the page holds the byte and attribute it was written with; a wide
// character shows only with both halves.
CellGlyph cell_glyph(const uint8_t* row, const PlaneCell* plane, int col);

}  // namespace orn
