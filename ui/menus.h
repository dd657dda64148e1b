// The pull-down menus of the menu bar.  Each returns 0, or the KeyCode of
// the neighbouring pull-down when Left or Right was pressed, which the main
// loop dispatches at once: the arrows walk the bar in a circle.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace orn {

struct Context;

KeyCode system_menu(Context& ctx);
KeyCode file_menu(Context& ctx);
KeyCode modem_menu(Context& ctx);

}  // namespace orn
