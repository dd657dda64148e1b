// The VT52 escape interpreter, used for every ESC received at level 52.
#pragma once

namespace orn {

struct Context;

// Reads the rest of one VT52 sequence from the line and acts on it.
void vt52_escape(Context& ctx);

}  // namespace orn
