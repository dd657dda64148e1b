// How many columns a character takes on the screen: 0 for a combining
// mark (it joins the character before it), 2 for the East Asian wide and
// fullwidth characters (and the emoji shown wide), 1 for the rest.
#pragma once

#include <cstdint>

namespace orn {

int char_columns(uint32_t cp);

// What a character is on the screen, in one look-up for the decoded text:
// its code page 437 byte (80h-FFh) when it is a narrow one that has one,
// else kCellMark, kCellNarrow or kCellWide.
constexpr uint8_t kCellMark = 0, kCellNarrow = 1, kCellWide = 2;
uint8_t cell_class(uint32_t cp);

}  // namespace orn
