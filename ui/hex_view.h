// The hex view: Alt-V shows the bytes the line brought, over the display
// and never in the live screen, which goes on taking received bytes under
// it.  Each row is an offset, 16 bytes in hex and the printable ones beside
// ("00000010  41 42 ...  |AB..|"); the view follows the newest bytes, and
// Shift-PgUp and Shift-PgDn page through the last 16 KiB.  Alt-V goes back
// to the screen, exactly as it stands then.  Row 1 says how many bytes came.
// The bytes come from a tap on the receive ring hung at start-up, so the
// view shows what came before it opened too, and capture goes on beside it.
#pragma once

#include "platform/key_codes.h"

namespace orn {

struct Context;

// Hangs the view's tap on the ring; from then on the last bytes are kept.
void hex_view_listen(Context& ctx);
bool hex_view_open(const Context& ctx);
void hex_view_start(Context& ctx);
// A key while the view is open: true when the view took it (its paging
// keys, and Alt-V, which closes it); any other is the caller's.
bool hex_view_key(Context& ctx, KeyCode key);
// Draws the view again when bytes have come since it was drawn.
void hex_view_update(Context& ctx);
// Shows the live screen again, exactly as it stands.
void hex_view_close(Context& ctx);

}  // namespace orn
