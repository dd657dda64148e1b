// Keys that change, while connected, what the keyboard gives the host:
// local echo (Alt-E), what Enter sends (Alt-N: CR or LF) and what
// Backspace sends (Alt-B: DEL or BS), the Terminal dialog's settings.
// Row 1 shows which differ from the start ("Echo", "LF", "BS").  Each
// has the main loop's local-command form (the next key: always 0).
#pragma once

#include "platform/key_codes.h"

namespace orn {

struct Context;

KeyCode toggle_local_echo(Context& ctx);
KeyCode toggle_enter_code(Context& ctx);
KeyCode toggle_backspace_code(Context& ctx);

}  // namespace orn
