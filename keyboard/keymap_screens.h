// The keyboard map: two full-screen pictures of the function keys and the
// keypad labelled with the DEC keys they send, one for NumLock off and one
// for the EDT keypad with NumLock on, then a page of ORN's own keys.
// Space goes to the next page (after the last, the first), Esc leaves.
#pragma once

#include <array>
#include <string>

namespace orn {

struct Context;

constexpr int kKeymapLines = 21;
constexpr int kKeymapWidth = 67;
constexpr int kKeymapPages = 3;

void show_keyboard_map(Context& ctx);

// Picture of page 0 (NumLock off) or 1 (EDT), in CP437 box characters.
std::array<std::string, kKeymapLines> keymap_picture(int page);
// The last page: ORN's own keys and what each does.
std::array<std::string, kKeymapLines> own_keys_page();

}  // namespace orn
