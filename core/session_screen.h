// The session screen file: Suspend keeps the line up and writes the
// terminal screen, the cursor and the two keyboard modes to NAME.SCR in
// the current directory; the next start with the same configuration paints
// it back instead of dialling.  Every other shutdown removes it.  A file
// under that name that is not a session screen (not 3846 bytes, or not of
// the form Suspend writes) is the user's: it is never painted, replaced
// nor removed.
#pragma once

#include <string>

#include "config/session_screen_name.h"

namespace orn {

struct Context;

void save_session_screen(Context& ctx, const char* config_path);
// 1 when a screen was restored; otherwise the terminal area is cleared.
int restore_session_screen(Context& ctx);

}  // namespace orn
