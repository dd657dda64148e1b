// The screen image: the characters of the 24 terminal lines written to a
// text file, 80 PC code bytes and CR LF a line, 1968 bytes in all.
#pragma once

#include <cstdint>
#include <string>

namespace orn {

struct Context;

// Asks for the file name and writes it; does nothing while capture is on.
void screen_image(Context& ctx);
// The image's bytes as the page holds them now.
std::string screen_image_bytes(const Context& ctx);

}  // namespace orn
