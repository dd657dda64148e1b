// A session whose line has closed: row 1 says so, typing beeps, and Enter
// offers to open the line again.
#pragma once

#include "platform/key_codes.h"

namespace orn {

struct Context;

// Looks at the line and, when it has closed or opened since the last
// look, updates ctx.serial.line_closed and row 1.
void watch_line(Context& ctx);
// A key meant for the host while the line is closed: Enter asks whether
// to reopen it, any other key beeps.
void closed_line_key(Context& ctx, KeyCode key);

}  // namespace orn
