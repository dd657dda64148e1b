// The screen image: the characters of the 24 terminal lines written to a
// text file as a Linux user reads it: UTF-8, each line without its
// trailing blanks and ended by LF, as --dump-screen shows the page.
#pragma once

#include <cstdint>
#include <string>

namespace orn {

struct Context;

// Asks for the file name and writes it; while capture is on it only says
// that it cannot.
void screen_image(Context& ctx);
// The image's bytes as the page holds them now.
std::string screen_image_bytes(const Context& ctx);

}  // namespace orn
