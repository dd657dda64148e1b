// The C0 control characters and the parameters of the sequence being
// acted on (kept by the parser modulo 2^16, read as signed 16-bit).
#include "terminal/parser.h"

#include "core/context.h"
#include "platform/ascii.h"
#include "serial/comm.h"
#include "terminal/charsets.h"
#include "terminal/printer.h"
#include "terminal/screen.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"

namespace orn {

using namespace ascii;

namespace {

// Ctrl_BS
void Ctrl_BS(Context& ctx) {
  TerminalState& t = ctx.term;
  int line, col;
  get_cursor(ctx, line, col);
  // A hidden column is counted down first; the visible cursor moves only once none is left.
  if (t.hidden_column > 0)
    --t.hidden_column;
  else if (col > 1)
    set_cursor(ctx, line, col - 1);
  t.pending_wrap = 0;
}

// Ctrl_HT: the next tab stop, or column 80.
void Ctrl_HT(Context& ctx) {
  int line, col;
  get_cursor(ctx, line, col);
  int target = col + 1;
  while (target < kColumns && !ctx.term.tab_stops[target - 1]) ++target;
  // From column 80 the search starts at 81 and skips the loop, so this brings it back to 80.
  if (target > kColumns) target = kColumns;
  // On a double-width line the stop counts characters of two cells: stop 9 becomes cell 17, and
  // stop 41 or beyond becomes column 80.
  if (double_width(ctx, line)) target = (target - 1) * 2 > 79 ? kColumns : (target - 1) * 2 + 1;
  // insert_blank works at the cursor, so the gap has to be opened before the cursor moves.
  if (ctx.term.insert_mode && target > col) insert_blank(ctx, target - col);
  set_cursor(ctx, line, target);
}

// Ctrl_LF, also VT and FF.
void Ctrl_LF(Context& ctx) {
  TerminalState& t = ctx.term;
  int line, col;
  get_cursor(ctx, line, col);
  if (t.newline_mode) {
    col = 1;
    t.hidden_column = 0;
  }
  if (line < t.bottom_margin)
    set_cursor(ctx, line + 1, col);
  else {
    // The row stays but newline mode may have changed the column. A cursor below the bottom margin
    // also comes here, so the region scrolls although the cursor is outside it.
    set_cursor(ctx, line, col);
    scroll_lines(ctx, t.top_margin, t.bottom_margin, false);
  }
  t.pending_wrap = 0;
}

// Ctrl_CR
void Ctrl_CR(Context& ctx) {
  set_cursor(ctx, ctx.plat.cursor_row(), 1);
  ctx.term.hidden_column = 0;
  ctx.term.pending_wrap = 0;
}

void act_on_control(Context& ctx, uint8_t c) {
  switch (c) {
    case kBel:
      beep(ctx);
      break;
    case kBs:
      Ctrl_BS(ctx);
      break;
    case kHt:
      Ctrl_HT(ctx);
      break;
    case kLf:
    case kVt:
    case kFf:
      Ctrl_LF(ctx);
      break;
    case kCr:
      Ctrl_CR(ctx);
      break;
    case kSo:
      invoke_gl(ctx, 1);
      break;
    case kSi:
      invoke_gl(ctx, 0);
      break;
    case kXon:
    case kXoff:
      comm_host_flow(ctx, c);
      break;
    case kSub:
      // put_cell_advance stops at column 80, so this character never wraps to the next line.
      put_cell_advance(ctx, 0xA8, ctx.term.text_fg, ctx.term.text_bg);
      break;
    default:
      break;
  }
}

}  // namespace

// In printer controller mode the control is only printed and has no effect on the screen. With
// AutoPrint it acts first and is then buffered; a line feed also flushes, while VT and FF, which
// move the cursor the same way, do not.
void term_control(Context& ctx, uint8_t c) {
  if (ctx.printer.print_control) {
    print_byte(ctx, c);
    return;
  }
  act_on_control(ctx, c);
  if (ctx.printer.auto_print) {
    print_byte(ctx, c);
    if (c == kLf) print_flush(ctx);
  }
}

int param(const Context& ctx, int i) { return ctx.parser.params.get(i); }

int param_at_least_1(const Context& ctx, int i) {
  int v = param(ctx, i);
  return v < 1 ? 1 : v;
}

int param_count(const Context& ctx) { return ctx.parser.params.count; }

}  // namespace orn
