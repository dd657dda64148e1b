// The session screen file: Suspend keeps the line up and writes the
// terminal screen, the cursor and the two keyboard modes to NAME.SCR in
// the current directory; the next start with the same configuration paints
// it back instead of dialling.  Every other shutdown removes it.
#pragma once

#include <string>

namespace orn {

struct Context;

// "C:\COMM\host1.vt" gives "HOST1.SCR".
std::string session_screen_name(const char* config_path);
void save_session_screen(Context& ctx, const char* config_path);
// 1 when a screen was restored; otherwise the terminal area is cleared.
int restore_session_screen(Context& ctx);

}  // namespace orn
