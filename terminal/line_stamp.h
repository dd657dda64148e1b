// Time stamps on the screen: with them on, a line the host begins after a
// line feed starts with "[HH:MM:SS.mmm] " in an attribute of its own, put
// before the first text (or the next line feed: an empty line is stamped
// too) the host writes there.  A line the cursor is moved to by anything
// else, or reaches by wrapping, is not stamped.  The clock is read once a
// stamped line.
#pragma once

#include <cstdint>

namespace orn {

struct Context;

// After a line feed: the line the cursor is on now is due a stamp.
void stamp_line_begun(Context& ctx);
// Before text or a line feed: the stamp, if the line is still due one.
// Before a line feed the cursor stays where it was, so the next line
// starts where the host meant it to.
void stamp_due_line(Context& ctx, bool keep_cursor = false);
// Switches the screen's stamps (Alt-T); a line already begun gets none.
void stamps_switch(Context& ctx, bool on);
// The stamp's attribute: apart from the text on every display.
uint8_t stamp_attr(const Context& ctx);

}  // namespace orn
