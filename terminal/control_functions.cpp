// Control sequences by form (CSI ?, CSI >, CSI i, CSI !, plain) and the
// plain control functions by final byte.  Those that move the cursor or
// change the screen are ignored in printer controller mode.  Cursor
// arithmetic stays within lines 1..24 and columns 1..80.
#include "terminal/control_functions.h"

#include <array>

#include "core/context.h"
#include "terminal/levels.h"
#include "terminal/modes.h"
#include "terminal/parser.h"
#include "terminal/printer.h"
#include "terminal/reports.h"
#include "terminal/screen.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"

namespace orn {

namespace {

using CsiHandler = int (*)(Context&);

bool in_controller_mode(const Context& ctx) { return ctx.printer.print_control != 0; }

struct Cursor {
  int line, col;
};

Cursor cursor(Context& ctx) {
  Cursor c;
  get_cursor(ctx, c.line, c.col);
  return c;
}

bool dw(Context& ctx) { return double_width(ctx, ctx.plat.cursor_row()); }

// The hidden columns beyond 80 stop at logical column 132.
uint16_t hidden_for(int column) {
  // Column 100 gives 20 and column 150 gives 52, while columns up to 80 give 0.
  int h = column - kColumns;
  return static_cast<uint16_t>(h < 0 ? 0 : h > 52 ? 52 : h);
}

// CSI_CUU: ignored in printer controller mode.
int CSI_CUU(Context& ctx) {
  if (in_controller_mode(ctx)) return kSeqDone;
  Cursor c = cursor(ctx);
  int line = c.line - param_at_least_1(ctx, 0);
  set_cursor(ctx, line < ctx.term.top_margin ? ctx.term.top_margin : line, c.col);
  ctx.term.pending_wrap = 0;
  return kSeqDone;
}

// CSI_CUD: ignored in printer controller mode.
int CSI_CUD(Context& ctx) {
  if (in_controller_mode(ctx)) return kSeqDone;
  Cursor c = cursor(ctx);
  int line = c.line + param_at_least_1(ctx, 0);
  set_cursor(ctx, line > ctx.term.bottom_margin ? ctx.term.bottom_margin : line, c.col);
  ctx.term.pending_wrap = 0;
  return kSeqDone;
}

// CSI_CUF: ignored in printer controller mode.  Leaves a pending wrap alone.
int CSI_CUF(Context& ctx) {
  if (in_controller_mode(ctx)) return kSeqDone;
  TerminalState& t = ctx.term;
  Cursor c = cursor(ctx);
  // A character on a double-width line takes two cells, so the count is doubled.
  int n = param_at_least_1(ctx, 0) * (dw(ctx) ? 2 : 1);
  bool wide = t.columns == 132;
  if (!wide && c.col == kColumns) return kSeqDone;
  // In 132-column mode the logical column is the screen column plus the hidden part. From column
  // 75, a move of 10 gives 85: the cursor stops at 80 and hidden_column becomes 5.
  int target = c.col + (wide ? t.hidden_column : 0) + n;
  if (target > kColumns) {
    if (wide) t.hidden_column = hidden_for(target);
    target = kColumns;
  }
  set_cursor(ctx, c.line, target);
  return kSeqDone;
}

// CSI_CUB: ignored in printer controller mode.
int CSI_CUB(Context& ctx) {
  if (in_controller_mode(ctx)) return kSeqDone;
  TerminalState& t = ctx.term;
  Cursor c = cursor(ctx);
  bool wide = t.columns == 132;
  int logical = c.col + (wide ? t.hidden_column : 0);
  if (logical > 1) {
    int n = param_at_least_1(ctx, 0) * (dw(ctx) ? 2 : 1);
    int target = logical - n < 1 ? 1 : logical - n;
    // The hidden part is used up before the cursor moves. At 80 with 5 hidden, going back 3 gives
    // 82, so only hidden_column changes, to 2; going back 10 gives 75, so the cursor moves and
    // nothing stays hidden.
    if (target <= kColumns) set_cursor(ctx, c.line, target);
    if (wide) t.hidden_column = hidden_for(target);
  }
  t.pending_wrap = 0;
  return kSeqDone;
}

// CSI_CUP, also HVP: ignored in printer controller mode.
int CSI_CUP(Context& ctx) {
  if (in_controller_mode(ctx)) return kSeqDone;
  TerminalState& t = ctx.term;
  int line = param_at_least_1(ctx, 0), col = param_at_least_1(ctx, 1);
  if (t.origin_mode) {
    line += t.top_margin - 1;
    if (line > t.bottom_margin) line = t.bottom_margin;
  } else if (line > kLines) {
    line = kLines;
  }
  // Must come before the column is cut to 80, or the hidden part would be lost.
  t.hidden_column = t.columns == 132 ? hidden_for(col) : 0;
  if (col > kColumns) col = kColumns;
  // Character n of a double-width line starts at cell 2n - 1: column 10 becomes 19, and columns
  // from 41 up stop at 80.
  if (double_width(ctx, line)) col = col * 2 - 1 > kColumns ? kColumns : col * 2 - 1;
  set_cursor(ctx, line, col);
  t.pending_wrap = 0;
  return kSeqDone;
}

// CSI_ED: ignored in printer controller mode.  The cursor does not move.
int CSI_ED(Context& ctx) {
  if (in_controller_mode(ctx)) return kSeqDone;
  Cursor c = cursor(ctx);
  switch (param(ctx, 0)) {
    case 0:
      // Erasing from column 1 clears the whole line, so it also goes back to single width.
      if (c.col == 1) ctx.term.line_width[c.line - 1] = 0;
      erase_to_eol(ctx);
      if (c.line < kLines) scroll_window(ctx, c.line + 2, 1, 25, kColumns, 0, 0);
      break;
    case 1:
      // Rows 2..c.line hold the lines above the cursor. The next call clears the cursor's own line
      // up to and including its column.
      if (c.line > 1) scroll_window(ctx, 2, 1, c.line, kColumns, 0, 0);
      scroll_window(ctx, c.line + 1, 1, c.line + 1, c.col, 0, 0);
      break;
    case 2:
      scroll_window(ctx, 2, 1, 25, kColumns, 0, 0);
      break;
  }
  return kSeqDone;
}

// CSI_EL: ignored in printer controller mode.  Line widths stay.
int CSI_EL(Context& ctx) {
  if (in_controller_mode(ctx)) return kSeqDone;
  Cursor c = cursor(ctx);
  switch (param(ctx, 0)) {
    case 0:
      erase_to_eol(ctx);
      break;
    case 1:
      clear_cells(ctx, c.line, 1, c.col);
      break;
    case 2:
      clear_cells(ctx, c.line, 1, kColumns);
      break;
  }
  return kSeqDone;
}

// IL and DL: within the margins only; a count reaching past the bottom
// margin clears instead of scrolling.
int insert_delete_lines(Context& ctx, int down) {
  if (in_controller_mode(ctx)) return kSeqDone;
  TerminalState& t = ctx.term;
  Cursor c = cursor(ctx);
  if (c.line < t.top_margin || c.line > t.bottom_margin) return kSeqDone;
  int n = param_at_least_1(ctx, 0);
  if (c.line == t.bottom_margin || n >= t.bottom_margin - c.line + 1) n = 0;
  scroll_window(ctx, c.line + 1, 1, t.bottom_margin + 1, kColumns, n, down);
  set_cursor(ctx, c.line, 1);
  t.hidden_column = 0;
  t.pending_wrap = 0;
  return kSeqDone;
}

// CSI_IL: ignored in printer controller mode.
int CSI_IL(Context& ctx) { return insert_delete_lines(ctx, 1); }
// CSI_DL: ignored in printer controller mode.
int CSI_DL(Context& ctx) { return insert_delete_lines(ctx, 0); }

// CSI_ICH: ignored in printer controller mode.
int CSI_ICH(Context& ctx) {
  if (in_controller_mode(ctx)) return kSeqDone;
  insert_blank(ctx, param_at_least_1(ctx, 0) * (dw(ctx) ? 2 : 1));
  return kSeqDone;
}

// CSI_DCH: ignored in printer controller mode.
int CSI_DCH(Context& ctx) {
  if (in_controller_mode(ctx)) return kSeqDone;
  delete_char(ctx, param_at_least_1(ctx, 0) * (dw(ctx) ? 2 : 1));
  ctx.term.pending_wrap = 0;
  return kSeqDone;
}

// CSI_ECH: ignored in printer controller mode.
int CSI_ECH(Context& ctx) {
  if (in_controller_mode(ctx)) return kSeqDone;
  Cursor c = cursor(ctx);
  // The last cell is included. Column 78 with a count of 5 gives 82, which is cut to 80, so
  // erasing never runs into the next line.
  int last = c.col + param_at_least_1(ctx, 0) * (dw(ctx) ? 2 : 1) - 1;
  clear_cells(ctx, c.line, c.col, last > kColumns ? kColumns : last);
  return kSeqDone;
}

int CSI_DA(Context& ctx) {
  report_primary_da(ctx);
  return kSeqDone;
}

// Stops are indexed by the platform's column, which counts from 0, as in default_tab_stops.
// Parameter 0 clears the stop at the cursor and 3 clears them all; other values do nothing.
int CSI_TBC(Context& ctx) {
  int pn = param(ctx, 0);
  if (pn == 0) ctx.term.tab_stops[ctx.plat.cursor_col()] = 0;
  if (pn == 3)
    for (uint8_t& s : ctx.term.tab_stops) s = 0;
  return kSeqDone;
}

// One sequence may set several modes; they are applied in the order given.
int CSI_SM(Context& ctx) {
  for (int i = 0; i < param_count(ctx); ++i) ansi_mode(ctx, param(ctx, i), true);
  return kSeqDone;
}

int CSI_RM(Context& ctx) {
  for (int i = 0; i < param_count(ctx); ++i) ansi_mode(ctx, param(ctx, i), false);
  return kSeqDone;
}

// Not blocked in printer controller mode, because CSI 4 i is how a host ends that mode.
int CSI_MC(Context& ctx) {
  media_copy(ctx, param(ctx, 0));
  return kSeqDone;
}

// Bits of sgr_flags: 1 reverse, 2 bold, 4 blink, 8 underline. Parameters apply from left to right,
// so 0;1;7 leaves 3 whatever was set before. Unknown values are skipped, and the colours are
// worked out once, from the final flags.
int CSI_SGR(Context& ctx) {
  uint8_t& f = ctx.term.sgr_flags;
  for (int i = 0; i < param_count(ctx); ++i) {
    switch (param(ctx, i)) {
      case 0:
        f = 0;
        break;
      case 1:
        f |= 2;
        break;
      case 4:
        f |= 8;
        break;
      case 5:
        f |= 4;
        break;
      case 7:
        f |= 1;
        break;
      case 22:
        f &= ~2;
        break;
      case 24:
        f &= ~8;
        break;
      case 25:
        f &= ~4;
        break;
      case 27:
        f &= ~1;
        break;
    }
  }
  compute_text_colours(ctx);
  return kSeqDone;
}

int CSI_DSR(Context& ctx) {
  report_status(ctx, param(ctx, 0));
  return kSeqDone;
}

int CSI_DECSTBM(Context& ctx) {
  TerminalState& t = ctx.term;
  int top = param(ctx, 0);
  int bottom = param_count(ctx) >= 2 && param(ctx, 1) > 0 ? param(ctx, 1) : kLines;
  top = top < 1 ? 1 : top > 23 ? 23 : top;
  bottom = bottom < 2 ? 2 : bottom > kLines ? kLines : bottom;
  // Keeps the region at least two lines high: 20;10 becomes 9..10. As bottom is at least 2, top
  // stays at least 1.
  if (top >= bottom) top = bottom - 1;
  t.top_margin = static_cast<uint16_t>(top);
  t.bottom_margin = static_cast<uint16_t>(bottom);
  t.hidden_column = 0;
  t.pending_wrap = 0;
  // The margins change even in printer controller mode; only the move to the home position is held
  // back.
  if (!in_controller_mode(ctx)) set_cursor(ctx, t.origin_mode ? t.top_margin : 1, 1);
  return kSeqDone;
}

// CSI Pn " p (DECSCL) and CSI Pn " q (DECSCA).
int CSI_quote(Context& ctx) {
  // The quote arrives here as if it were the final, so the real final is still to be read. The
  // parameters read before it are still in place.
  int b = seq_next_byte(ctx);
  if (b == kSeqAbandon || b == kSeqRestart) return b;
  if (b == 'p') CSI_DECSCL(ctx);
  if (b == 'q') protect_cell(ctx, param(ctx, 0));
  return kSeqDone;
}

// Finals without an entry stay null, which control_function takes as nothing to do.
constexpr std::array<CsiHandler, 128> make_table() {
  std::array<CsiHandler, 128> t{};
  t['A'] = CSI_CUU;
  t['B'] = CSI_CUD;
  t['C'] = CSI_CUF;
  t['D'] = CSI_CUB;
  t['H'] = CSI_CUP;
  t['f'] = CSI_CUP;
  t['J'] = CSI_ED;
  t['K'] = CSI_EL;
  t['L'] = CSI_IL;
  t['M'] = CSI_DL;
  t['@'] = CSI_ICH;
  t['P'] = CSI_DCH;
  t['X'] = CSI_ECH;
  t['c'] = CSI_DA;
  t['g'] = CSI_TBC;
  t['h'] = CSI_SM;
  t['l'] = CSI_RM;
  t['i'] = CSI_MC;
  t['m'] = CSI_SGR;
  t['n'] = CSI_DSR;
  t['r'] = CSI_DECSTBM;
  t['"'] = CSI_quote;
  return t;
}

constexpr std::array<CsiHandler, 128> kCsiTable = make_table();

// CSI > ... c: the parameters are skipped, not stored.
int secondary_da(Context& ctx) {
  for (;;) {
    int b = seq_next_byte(ctx);
    if (b == kSeqAbandon || b == kSeqRestart) return b;
    // The first letter ends the sequence, whatever it is, but only 'c' gets a reply. The bytes
    // before it are read so that they do not appear as text.
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) {
      if (b == 'c') report_secondary_da(ctx);
      return kSeqDone;
    }
  }
}

int soft_reset_form(Context& ctx) {
  int b = seq_next_byte(ctx);
  if (b == kSeqAbandon || b == kSeqRestart) return b;
  if (b == 'p') soft_reset(ctx);
  return kSeqDone;
}

}  // namespace

int control_function(Context& ctx, int final) {
  // The range is checked before the table is indexed. An unknown final is dropped quietly, its
  // sequence having been read already.
  if (final < 0 || final >= 128 || !kCsiTable[final]) return kSeqDone;
  return kCsiTable[final](ctx);
}

int control_sequence(Context& ctx) {
  int b = seq_next_byte(ctx);
  // Both results go back up to term_escape, which starts a new sequence on kSeqRestart.
  if (b == kSeqAbandon || b == kSeqRestart) return b;
  switch (b) {
    case '?': {
      // The '?' is used up, so parsing starts with no byte in hand. The default case passes `b` on
      // instead, as it may be the first digit or the final itself.
      int final = seq_parse_params(ctx, 0);
      if (final == kSeqAbandon || final == kSeqRestart) return final;
      private_function(ctx, final);
      return kSeqDone;
    }
    case '>':
      return secondary_da(ctx);
    // Only a CSI i without parameters gets here; with parameters it reaches CSI_MC through the
    // table.
    case 'i':
      print_screen(ctx);
      return kSeqDone;
    case '!':
      return soft_reset_form(ctx);
    default: {
      int final = seq_parse_params(ctx, b);
      if (final == kSeqAbandon || final == kSeqRestart) return final;
      return control_function(ctx, final);
    }
  }
}

void default_tab_stops(Context& ctx) {
  // Index 0 is excluded although 0 % 8 is 0. The last stop is index 72, column 73, and stops set
  // by the host are overwritten.
  for (int i = 0; i < kColumns; ++i) ctx.term.tab_stops[i] = i > 0 && i % 8 == 0 ? 1 : 0;
}

}  // namespace orn
