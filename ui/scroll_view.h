// The scrollback view: Shift-PgUp shows what scrolled off the top of the
// screen, over the display and never in the live screen, which goes on
// taking received bytes under it.  Shift-PgUp and Shift-PgDn (or PgUp and
// PgDn) page, the arrows move a line, Home and End go to the oldest line
// and the live screen, '/' finds a typed text in an earlier line and 'n'
// finds it again; Esc leaves, and so does any other key, which then goes
// on as it would have.  Row 1 says where the view stands.
#pragma once

#include "platform/key_codes.h"

namespace orn {

struct Context;

bool scroll_view_open(const Context& ctx);
// Opens the view a page up from the live screen; false when the session
// keeps no scrollback.
bool scroll_view_start(Context& ctx);
// A key while the view is open: true when the view took it, false when
// the key left the view and is the caller's to dispatch.
bool scroll_view_key(Context& ctx, KeyCode key);
// Draws the view again after received bytes: every time when `idle`,
// else only when lines have scrolled off since it was drawn.
void scroll_view_update(Context& ctx, bool idle);
// Shows the live screen again, exactly as it stands.
void scroll_view_close(Context& ctx);

}  // namespace orn
