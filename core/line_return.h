// A device line that went away (a USB adapter unplugged) is tried again
// about once a second by its name while the session shows it closed; when
// it opens it is programmed as before, row 1 says "Line Reopened" for a
// few seconds, and received bytes flow without a key.  Lines that are not
// devices, or `reconnect=off`, keep the question of closed_line.h.
#pragma once

#include <cstdint>

namespace orn {

struct Context;

// At the main loop's idle: tries the line when its time has come and
// takes the notice down when its time is over.
void watch_line_return(Context& ctx);
// The tick the main loop's wait must end by for that (kForever: none).
uint32_t line_return_deadline(const Context& ctx);

}  // namespace orn
