// The pull-down menus of the menu bar.  Each returns 0, or the KeyCode of
// the neighbouring pull-down when Left or Right was pressed, which the main
// loop dispatches at once: the arrows walk the bar in a circle.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace orn {

struct Context;

constexpr KeyCode kAltX = 0x2D00, kAltF = 0x2100, kAltS = 0x1F00, kAltM = 0x3200;

KeyCode system_menu(Context& ctx);
KeyCode file_menu(Context& ctx);
KeyCode modem_menu(Context& ctx);

}  // namespace orn
