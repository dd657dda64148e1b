// The BIOS text services on a 4000-byte page: scroll or clear a rectangle
// and write a character N times.  Rows and columns are 0-based, as the
// BIOS takes them.
#pragma once

#include <cstdint>

namespace orn {

void bios_scroll(uint8_t* page, int top, int left, int bottom, int right, int lines,
                 uint8_t fill_attr, bool down);
void bios_write_chars(uint8_t* page, int row, int col, uint8_t ch, uint8_t attr, int count);

}  // namespace orn
