// ZMODEM auto-start: a sender's first header (ZRQINIT in hex, what a
// host's sz sends first) seen by the terminal asks the main loop to start
// a receive.
#pragma once

namespace orn {

struct Context;

// Called by the terminal after a CAN (the header's ZDLE): looks whether
// "B00" follows.  When it does, the bytes are taken and the context's
// zmodem_start_seen command asks for the receive; otherwise they stay for
// the terminal.
void zmodem_look_after_can(Context& ctx);

}  // namespace orn
