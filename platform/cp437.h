// Code page 437, the PC's character set, as Unicode: the glyphs of the
// control positions (smileys, arrows), the accented letters, the box
// drawing and block characters.  One table of 256 code points.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orn {

// The Unicode code point drawn for a CP437 byte (0 is drawn as a space).
uint32_t cp437_to_unicode(uint8_t c);
// The CP437 byte 80h..FFh that shows `cp`, or -1 when there is none.
int unicode_to_cp437_high(uint32_t cp);
// Appends the UTF-8 form of `cp` to `out`; returns the bytes written (1..4).
size_t utf8_encode(uint32_t cp, char* out);

}  // namespace orn
