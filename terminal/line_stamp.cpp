/*
 * A line feed marks the cursor's row as due, and the next text or line feed writes the time if the
 * cursor is still on that row. The mark lives in the terminal state as stamp_due and stamp_row, so
 * the two calls may be far apart.
 */
#include "terminal/line_stamp.h"

#include "core/context.h"
#include "platform/time_stamp.h"
#include "terminal/screen.h"
#include "terminal/terminal_state.h"
#include "ui/screen.h"

namespace orn {

namespace {

bool stamping(const Context& ctx) {
  return (ctx.settings.timestamps & kStampScreen) && !ctx.printer.print_control;
}

}  // namespace

uint8_t stamp_attr(const Context& ctx) {
  uint8_t fill = fill_attr(ctx);
  int ink = fill & 0x0F, paper = fill >> 4;
  // Cyan beside the text, brown when the text is cyan; a monochrome
  // display has only brightness to tell them apart.
  int fg = colour_display(ctx) ? ((ink & 7) == 3 ? 6 : 3) : ink ^ 8;
  // Fill 0x1B on a colour display: ink 11 & 7 is 3, so bright cyan counts as cyan and the result
  // is 0x16.
  return static_cast<uint8_t>(paper << 4 | fg);
}

void stamp_line_begun(Context& ctx) {
  if (!stamping(ctx)) return;
  ctx.term.stamp_due = 1;
  ctx.term.stamp_row = static_cast<uint8_t>(ctx.plat.cursor_row());
}

void stamp_due_line(Context& ctx, bool keep_cursor) {
  TerminalState& t = ctx.term;
  if (!t.stamp_due) return;
  // Cleared before the checks: if text goes to another row first, coming back writes no stamp.
  t.stamp_due = 0;
  if (!stamping(ctx) || ctx.plat.cursor_row() != t.stamp_row) return;
  char stamp[kTimeStampLength];
  format_time_stamp(ctx.plat.local_millis(), stamp);
  int row = ctx.plat.cursor_row(), col = ctx.plat.cursor_col();
  // Read before the stamp is written, so a following line feed finds the host's wrap state.
  uint16_t wrap = t.pending_wrap, hidden = t.hidden_column;
  put_own_text(ctx, stamp, sizeof stamp, stamp_attr(ctx));
  if (!keep_cursor) return;
  ctx.plat.bios_set_cursor(row, col);
  t.pending_wrap = wrap;
  t.hidden_column = hidden;
}

void stamps_switch(Context& ctx, bool on) {
  uint8_t& bits = ctx.settings.timestamps;
  bits = static_cast<uint8_t>(on ? bits | kStampScreen : bits & ~kStampScreen);
  ctx.term.stamp_due = 0;
}

}  // namespace orn
