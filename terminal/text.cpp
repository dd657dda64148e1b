// Printable characters.  A character written into the last column with
// autowrap on leaves the wrap pending: the line only wraps when the next
// printable character arrives.  In 132 columns the display stops at column
// 80 and `hidden_column` counts the columns beyond it, which are not drawn.
// Runs of ordinary text take the fast path, which draws straight from the
// receive ring up to (never into) column 80.
#include "core/context.h"
#include "serial/comm.h"
#include "terminal/charsets.h"
#include "terminal/printer.h"
#include "terminal/screen.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"

namespace orn {

namespace {

uint8_t companion(uint8_t c) {
  switch (c) {
    case '-':
    case '_':
    case '=':
    case 0xC4:
    case 0xCD:
      return c;
    case 0xC0:
    case 0xDA:
      return 0xC4;
    default:
      return ' ';
  }
}

void do_pending_wrap(Context& ctx) {
  TerminalState& t = ctx.term;
  int line, col;
  get_cursor(ctx, line, col);
  if (line < t.bottom_margin) {
    set_cursor(ctx, line + 1, 1);
  } else {
    set_cursor(ctx, t.bottom_margin, 1);
    scroll_lines(ctx, t.top_margin, t.bottom_margin, false);
  }
  t.hidden_column = 0;
}

// The column bookkeeping after a character in column `col` (80 or 132).
void account_column(Context& ctx, int col, bool only_if_clear) {
  TerminalState& t = ctx.term;
  bool wrap_ok = ctx.settings.autowrap && !(only_if_clear && t.pending_wrap);
  if (t.columns != 132) {
    if (col == kColumns && wrap_ok) t.pending_wrap = 1;
    return;
  }
  if (col != kColumns) return;
  if (col + t.hidden_column > 131 && wrap_ok) t.pending_wrap = 1;
  if (t.hidden_column < 52) ++t.hidden_column;
}

void put_double(Context& ctx, uint8_t c, int col) {
  TerminalState& t = ctx.term;
  if (col >= kColumns) return;
  put_cell_advance(ctx, companion(c), t.text_fg, t.text_bg);
  if (t.columns != 132) {
    if (col + 1 > 79 && ctx.settings.autowrap) t.pending_wrap = 1;
  } else if (col == kColumns) {
    account_column(ctx, col, true);
  }
}

}  // namespace

void put_char(Context& ctx, uint8_t c) {
  TerminalState& t = ctx.term;
  if (ctx.printer.print_control) {
    print_byte(ctx, c);
    return;
  }
  if (t.pending_wrap) do_pending_wrap(ctx);
  t.pending_wrap = 0;
  int line, col;
  get_cursor(ctx, line, col);
  int effective = t.columns == 132 ? col + t.hidden_column : col;
  // Capture takes its bytes at the ring's tap, so the fast path serves it too.
  bool plain = !ctx.printer.auto_print && !ctx.script_active && !double_width(ctx, line);
  if (plain && effective < kColumns && !t.insert_mode) {
    fast_text_run(ctx, c, t.text_fg, t.text_bg);
    return;
  }
  bool dw = !plain && double_width(ctx, line);
  if (t.columns == 80 || t.hidden_column == 0) {
    if (t.insert_mode) insert_blank(ctx, dw ? 2 : 1);
    put_cell_advance(ctx, c, t.text_fg, t.text_bg);
  }
  account_column(ctx, col, false);
  if (dw) put_double(ctx, c, col);
  if (!plain && ctx.printer.auto_print) print_byte(ctx, c);
}

// Draws `c` and the printable bytes waiting behind it in the ring, up to
// the column before 80.  The run is looked at in place and taken once at
// the end, through the ring's one read path (tap, flow-control release).
void fast_text_run(Context& ctx, uint8_t c, int fg, int bg) {
  const uint8_t attr = static_cast<uint8_t>(bg * 16 + fg);
  const bool dec = ctx.settings.dec_charset != 0;
  const uint8_t* table = ctx.charsets.active_table;
  const int line = ctx.plat.cursor_row();
  int col = ctx.plat.cursor_col() + 1;
  uint8_t* p = cell_at(ctx, line, col);
  p[0] = c;
  p[1] = attr;
  if (col == kColumns) return;
  ++col;
  const uint8_t* run = nullptr;
  size_t left = comm_peek_run(ctx, &run, static_cast<size_t>(kColumns - col));
  size_t taken = 0;
  while (taken < left) {
    uint8_t b = run[taken];
    if (b < 0x20 || (dec && (b & 0xE0) == 0x80)) break;
    ++taken;
    p += 2;
    p[0] = dec ? table[b] : b;
    p[1] = attr;
    ++col;
  }
  comm_take_run(ctx, taken);
  ctx.plat.bios_set_cursor(line, col - 1);
}

}  // namespace orn
