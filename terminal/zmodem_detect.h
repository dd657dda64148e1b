// ZMODEM auto-start: a sender's first header (ZRQINIT in hex, what a
// host's sz sends first: CAN then "B00") seen in the session's stream asks
// the main loop to start a receive.  The match runs across runs of bytes;
// what may be the header is held back from the screen until it is told.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orn {

struct Context;

// A CAN in the session's stream: the header may follow.  Only when someone
// will start the receive and no start waits already.
void zmodem_arm(Context& ctx);
// Printable bytes while armed.  Returns how many of them are the header's
// (taken, not shown); `started` says the header is complete and the
// receive has been asked for.  The rest of the run is the screen's.
size_t zmodem_match(Context& ctx, const uint8_t* run, size_t n, uint32_t now, bool& started);
// Anything else arrived, or the header's bytes stopped coming: what was
// held back is shown after all.
void zmodem_give_up(Context& ctx);
// When held bytes are shown if nothing more comes; false when none are held.
bool zmodem_holding(const Context& ctx, uint32_t& deadline);

}  // namespace orn
