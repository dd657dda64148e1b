// Modes.  A DEC private sequence takes its parameters in order with the
// final byte: "h" sets, "l" resets, and a few other finals (i, n, J, K)
// give some numbers another meaning.  DECANM (2) ends the sequence.
// Selective erase blanks only the character bytes of unprotected cells.
#include "terminal/modes.h"

#include <cstring>

#include "core/context.h"
#include "platform/ascii.h"
#include "terminal/charsets.h"
#include "terminal/control_functions.h"
#include "terminal/levels.h"
#include "terminal/parser.h"
#include "terminal/printer.h"
#include "terminal/reports.h"
#include "terminal/screen.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "ui/screen.h"

namespace orn {

namespace {

// Blanks the characters of unprotected cells between two cell indices
// (0..1919, row-major) inclusive.
void selective_erase(Context& ctx, int from, int to) {
  uint8_t* p = cell_at(ctx, 1, 1);
  const uint8_t* prot = ctx.term.protect_map;
  for (int i = from; i <= to; ++i) {
    if (prot && prot[i]) continue;
    plane_clear(ctx, i / kColumns + 1, i % kColumns + 1, i % kColumns + 1);
    p[i * 2] = ' ';
  }
}

void selective(Context& ctx, int final, int pn) {
  int line, col;
  get_cursor(ctx, line, col);
  int here = (line - 1) * kColumns + col - 1, start = (line - 1) * kColumns;
  int end = start + kColumns - 1, last = kLines * kColumns - 1;
  if (final == 'K') {
    if (pn == 0) selective_erase(ctx, here, end);
    if (pn == 1) selective_erase(ctx, start, here);
    if (pn == 2) selective_erase(ctx, start, end);
  } else {
    if (pn == 0) selective_erase(ctx, here, last);
    if (pn == 1) selective_erase(ctx, 0, here);
    if (pn == 2) selective_erase(ctx, 0, last);
  }
}

// DECCOLM: any final resets the margins, clears and homes; h and l pick
// the width.
void DECCOLM(Context& ctx, int final) {
  TerminalState& t = ctx.term;
  t.top_margin = 1;
  t.bottom_margin = kLines;
  // A count of 0 clears the window, and at full width scroll_window also returns its lines to
  // single width. Row 1 lies outside it.
  scroll_window(ctx, 2, 1, 25, kColumns, 0, 0);
  set_cursor(ctx, 1, 1);
  t.hidden_column = 0;
  t.pending_wrap = 0;
  if (final == 'h') t.columns = 132;
  if (final == 'l') t.columns = 80;
}

void DECOM(Context& ctx, int final) {
  TerminalState& t = ctx.term;
  if (final == 'h') {
    t.origin_mode = 1;
    set_cursor(ctx, t.top_margin, 1);
  } else if (final == 'l') {
    t.origin_mode = 0;
    set_cursor(ctx, 1, 1);
  }
  // Both belong to the old cursor position. A leftover hidden_column would make the next backspace
  // count it down instead of moving the cursor.
  t.hidden_column = 0;
  t.pending_wrap = 0;
}

void DECTCEM(Context& ctx, bool on) {
  // set_line_width hides the cursor while it narrows a line and reads this flag to decide whether
  // to show it again.
  ctx.term.cursor_visible = on ? 1 : 0;
  if (on)
    cursor_show(ctx);
  else
    cursor_hide(ctx);
}

// One private parameter; false ends the sequence.
bool private_mode(Context& ctx, int final, int pn) {
  const bool h = final == 'h', l = final == 'l';
  switch (pn) {
    case 1:
      ctx.kbd.cursor_keys_application = h ? 1 : 0;
      break;
    case 2:
      // Only l switches to VT52, but any final stops private_function here, so parameters after
      // the 2 are not read.
      if (l) enter_vt52(ctx);
      return false;
    case 3:
      DECCOLM(ctx, final);
      break;
    case 4:
      if (final == 'i') set_auto_print(ctx, false);
      break;
    case 5:
      if (h || l) set_reverse_screen(ctx, h);
      if (final == 'i' && !ctx.printer.print_control) set_auto_print(ctx, true);
      break;
    case 6:
      DECOM(ctx, final);
      break;
    case 7:
      if (h || l) ctx.settings.autowrap = h ? 1 : 0;
      break;
    case 12:
      // Inverted: setting the mode leaves the echo to the host, so local echo goes off.
      ctx.kbd.local_echo = h ? 0 : 1;
      break;
    case 15:
    case 26:
      if (final == 'n') report_private_status(ctx, pn);
      break;
    case 18:
      if (h || l) ctx.printer.print_form_feed = h ? 1 : 0;
      break;
    case 19:
      if (h || l) ctx.printer.print_region_only = h ? 0 : 1;
      break;
    case 25:
      if (h || l) DECTCEM(ctx, h);
      break;
    case 42:
      if (h || l) national_mode(ctx, h);
      break;
  }
  return true;
}

}  // namespace

void ansi_mode(Context& ctx, int pn, bool set) {
  switch (pn) {
    case 4:
      ctx.term.insert_mode = set ? 1 : 0;
      break;
    case 12:
      ctx.kbd.local_echo = set ? 0 : 1;
      break;
    case 20:
      ctx.term.newline_mode = set ? 1 : 0;
      break;
  }
}

void private_function(Context& ctx, int final) {
  // seq_parse_params leaves at least one parameter, so CSI ? K without a number runs once with 0
  // and erases from the cursor to the line end.
  for (int i = 0; i < param_count(ctx); ++i) {
    int pn = param(ctx, i);
    // Taken out before private_mode, where 1 and 2 mean cursor keys and DECANM, and a 2 would end
    // the sequence.
    if ((final == 'K' || final == 'J') && pn >= 0 && pn <= 2) {
      selective(ctx, final, pn);
      continue;
    }
    if (!private_mode(ctx, final, pn)) return;
  }
}

void protect_cell(Context& ctx, int pn) {
  uint8_t* prot = ctx.term.protect_map;
  if (!prot) return;
  // cursor_row counts from 1 and cursor_col from 0, so row 3 with column offset 4 gives 164, the
  // index selective uses for the same cell.
  int index = (ctx.plat.cursor_row() - 1) * kColumns + ctx.plat.cursor_col();
  if (pn == 0) std::memset(prot, 0, kLines * kColumns);
  if (pn == 1) prot[index] = 1;
  if (pn == 2) prot[index] = 0;
}

void soft_reset(Context& ctx) {
  TerminalState& t = ctx.term;
  SessionSettings& s = ctx.settings;
  t.insert_mode = t.origin_mode = t.newline_mode = 0;
  s.autowrap = 1;
  ctx.kbd.cursor_keys_application = ctx.kbd.keypad_application = 0;
  DECTCEM(ctx, true);
  set_reverse_screen(ctx, false);
  s.bell_on = 1;
  ctx.kbd.local_echo = 0;
  print_flush(ctx);
  ctx.printer.print_control = ctx.printer.auto_print = 0;
  reset_level(ctx);
  s.backspace_code = ascii::kDel;
  s.enter_code = ascii::kCr;
  s.dec_charset = 1;
  t.top_margin = 1;
  t.bottom_margin = kLines;
  default_tab_stops(ctx);
  // The line's speed and format stay: a host's reset must not move a
  // console off the rate it runs at the next time the line is set up.
  scroll_window(ctx, 2, 1, 25, kColumns, 0, 0);
  set_cursor(ctx, 1, 1);
  t.hidden_column = 0;
  t.pending_wrap = 0;
}

// The screen's own state as the program starts: the line, the level and
// the keys' codes are the configuration's, not the terminal's.
void terminal_reset(Context& ctx) {
  TerminalState& t = ctx.term;
  t.insert_mode = t.origin_mode = t.newline_mode = 0;
  t.top_margin = 1;
  t.bottom_margin = kLines;
  t.columns = 80;
  t.hidden_column = 0;
  t.pending_wrap = 0;
  t.sgr_flags = 0;
  std::memset(t.line_width, 0, sizeof t.line_width);
  if (t.protect_map) std::memset(t.protect_map, 0, kLines * kColumns);
  default_tab_stops(ctx);
  ctx.settings.autowrap = 1;
  ctx.kbd.cursor_keys_application = ctx.kbd.keypad_application = 0;
  DECTCEM(ctx, true);
  set_reverse_screen(ctx, false);
  charsets_init(ctx);
  ctx.parser.saved = SavedCursor{};
  compute_text_colours(ctx);
}

}  // namespace orn
