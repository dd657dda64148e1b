// The PC character set as Unicode, for everything that shows or dumps the
// text page outside a PC: the host display and screen dumps.
#pragma once

#include <cstdint>
#include <string>

namespace orn {

extern const char32_t kCp437[256];

char32_t cp437_to_unicode(uint8_t c);
// Appends the UTF-8 form of one code point.
void append_utf8(std::string& out, char32_t u);

}  // namespace orn
