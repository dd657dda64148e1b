// What a control sequence does once the parser has read it, looked up by
// (private marker, intermediate, final).  Those that move the cursor or
// change the screen are ignored in printer controller mode.  Cursor
// arithmetic stays within lines 1..24 and columns 1..80.
#include "terminal/control_functions.h"

#include <array>

#include "core/context.h"
#include "terminal/dispatch.h"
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
void CSI_CUU(Context& ctx) {
  if (in_controller_mode(ctx)) return;
  Cursor c = cursor(ctx);
  int line = c.line - param_at_least_1(ctx, 0);
  set_cursor(ctx, line < ctx.term.top_margin ? ctx.term.top_margin : line, c.col);
  ctx.term.pending_wrap = 0;
  return;
}

// CSI_CUD: ignored in printer controller mode.
void CSI_CUD(Context& ctx) {
  if (in_controller_mode(ctx)) return;
  Cursor c = cursor(ctx);
  int line = c.line + param_at_least_1(ctx, 0);
  set_cursor(ctx, line > ctx.term.bottom_margin ? ctx.term.bottom_margin : line, c.col);
  ctx.term.pending_wrap = 0;
  return;
}

// CSI_CUF: ignored in printer controller mode.  Leaves a pending wrap alone.
void CSI_CUF(Context& ctx) {
  if (in_controller_mode(ctx)) return;
  TerminalState& t = ctx.term;
  Cursor c = cursor(ctx);
  int n = param_at_least_1(ctx, 0) * (dw(ctx) ? 2 : 1);
  bool wide = t.columns == 132;
  if (!wide && c.col == kColumns) return;
  int target = c.col + (wide ? t.hidden_column : 0) + n;
  if (target > kColumns) {
    if (wide) t.hidden_column = hidden_for(target);
    target = kColumns;
  }
  set_cursor(ctx, c.line, target);
  return;
}

// CSI_CUB: ignored in printer controller mode.
void CSI_CUB(Context& ctx) {
  if (in_controller_mode(ctx)) return;
  TerminalState& t = ctx.term;
  Cursor c = cursor(ctx);
  bool wide = t.columns == 132;
  int logical = c.col + (wide ? t.hidden_column : 0);
  if (logical > 1) {
    int n = param_at_least_1(ctx, 0) * (dw(ctx) ? 2 : 1);
    int target = logical - n < 1 ? 1 : logical - n;
    if (target <= kColumns) set_cursor(ctx, c.line, target);
    if (wide) t.hidden_column = hidden_for(target);
  }
  t.pending_wrap = 0;
  return;
}

// CSI_CUP, also HVP: ignored in printer controller mode.
void CSI_CUP(Context& ctx) {
  if (in_controller_mode(ctx)) return;
  TerminalState& t = ctx.term;
  int line = param_at_least_1(ctx, 0), col = param_at_least_1(ctx, 1);
  if (t.origin_mode) {
    line += t.top_margin - 1;
    if (line > t.bottom_margin) line = t.bottom_margin;
  } else if (line > kLines) {
    line = kLines;
  }
  t.hidden_column = t.columns == 132 ? hidden_for(col) : 0;
  if (col > kColumns) col = kColumns;
  if (double_width(ctx, line)) col = col * 2 - 1 > kColumns ? kColumns : col * 2 - 1;
  set_cursor(ctx, line, col);
  t.pending_wrap = 0;
  return;
}

// CSI_ED: ignored in printer controller mode.  The cursor does not move.
void CSI_ED(Context& ctx) {
  if (in_controller_mode(ctx)) return;
  Cursor c = cursor(ctx);
  switch (param(ctx, 0)) {
    case 0:
      if (c.col == 1) ctx.term.line_width[c.line - 1] = 0;
      erase_to_eol(ctx);
      if (c.line < kLines) scroll_window(ctx, c.line + 2, 1, 25, kColumns, 0, 0);
      break;
    case 1:
      if (c.line > 1) scroll_window(ctx, 2, 1, c.line, kColumns, 0, 0);
      scroll_window(ctx, c.line + 1, 1, c.line + 1, c.col, 0, 0);
      break;
    case 2:
      scroll_window(ctx, 2, 1, 25, kColumns, 0, 0);
      break;
  }
  return;
}

// CSI_EL: ignored in printer controller mode.  Line widths stay.
void CSI_EL(Context& ctx) {
  if (in_controller_mode(ctx)) return;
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
  return;
}

// IL and DL: within the margins only; a count reaching past the bottom
// margin clears instead of scrolling.
void insert_delete_lines(Context& ctx, int down) {
  if (in_controller_mode(ctx)) return;
  TerminalState& t = ctx.term;
  Cursor c = cursor(ctx);
  if (c.line < t.top_margin || c.line > t.bottom_margin) return;
  int n = param_at_least_1(ctx, 0);
  if (c.line == t.bottom_margin || n >= t.bottom_margin - c.line + 1) n = 0;
  scroll_window(ctx, c.line + 1, 1, t.bottom_margin + 1, kColumns, n, down);
  set_cursor(ctx, c.line, 1);
  t.hidden_column = 0;
  t.pending_wrap = 0;
  return;
}

// CSI_IL: ignored in printer controller mode.
void CSI_IL(Context& ctx) { return insert_delete_lines(ctx, 1); }
// CSI_DL: ignored in printer controller mode.
void CSI_DL(Context& ctx) { return insert_delete_lines(ctx, 0); }

// CSI_ICH: ignored in printer controller mode.
void CSI_ICH(Context& ctx) {
  if (in_controller_mode(ctx)) return;
  insert_blank(ctx, param_at_least_1(ctx, 0) * (dw(ctx) ? 2 : 1));
  return;
}

// CSI_DCH: ignored in printer controller mode.
void CSI_DCH(Context& ctx) {
  if (in_controller_mode(ctx)) return;
  delete_char(ctx, param_at_least_1(ctx, 0) * (dw(ctx) ? 2 : 1));
  ctx.term.pending_wrap = 0;
  return;
}

// CSI_ECH: ignored in printer controller mode.
void CSI_ECH(Context& ctx) {
  if (in_controller_mode(ctx)) return;
  Cursor c = cursor(ctx);
  int last = c.col + param_at_least_1(ctx, 0) * (dw(ctx) ? 2 : 1) - 1;
  clear_cells(ctx, c.line, c.col, last > kColumns ? kColumns : last);
  return;
}

void CSI_DA(Context& ctx) {
  report_primary_da(ctx);
  return;
}

void CSI_TBC(Context& ctx) {
  int pn = param(ctx, 0);
  if (pn == 0) ctx.term.tab_stops[ctx.plat.cursor_col()] = 0;
  if (pn == 3)
    for (uint8_t& s : ctx.term.tab_stops) s = 0;
  return;
}

void CSI_SM(Context& ctx) {
  for (int i = 0; i < param_count(ctx); ++i) ansi_mode(ctx, param(ctx, i), true);
  return;
}

void CSI_RM(Context& ctx) {
  for (int i = 0; i < param_count(ctx); ++i) ansi_mode(ctx, param(ctx, i), false);
  return;
}

void CSI_MC(Context& ctx) {
  media_copy(ctx, param(ctx, 0));
  return;
}

void CSI_SGR(Context& ctx) {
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
  return;
}

void CSI_DSR(Context& ctx) {
  report_status(ctx, param(ctx, 0));
  return;
}

void CSI_DECSTBM(Context& ctx) {
  TerminalState& t = ctx.term;
  int top = param(ctx, 0);
  int bottom = param_count(ctx) >= 2 && param(ctx, 1) > 0 ? param(ctx, 1) : kLines;
  top = top < 1 ? 1 : top > 23 ? 23 : top;
  bottom = bottom < 2 ? 2 : bottom > kLines ? kLines : bottom;
  if (top >= bottom) top = bottom - 1;
  t.top_margin = static_cast<uint16_t>(top);
  t.bottom_margin = static_cast<uint16_t>(bottom);
  t.hidden_column = 0;
  t.pending_wrap = 0;
  if (!in_controller_mode(ctx)) set_cursor(ctx, t.origin_mode ? t.top_margin : 1, 1);
  return;
}

void CSI_DECSCA(Context& ctx) { protect_cell(ctx, param(ctx, 0)); }
void CSI_DECSTR(Context& ctx) { soft_reset(ctx); }
void CSI_secondary_DA(Context& ctx) { report_secondary_da(ctx); }
// CSI ? ... with any final: modes, private reports, selective erase.
void CSI_private(Context& ctx) { private_function(ctx, ctx.parser.final); }

// Rows keyed by (private marker, intermediate, final); a row without a
// final takes any.  No row, no action.
struct CsiRow {
  uint8_t marker;
  uint8_t intermediate;
  uint8_t final;
  void (*handler)(Context&);
};

constexpr CsiRow kCsiRows[] = {
    {0, 0, 'A', CSI_CUU},
    {0, 0, 'B', CSI_CUD},
    {0, 0, 'C', CSI_CUF},
    {0, 0, 'D', CSI_CUB},
    {0, 0, 'H', CSI_CUP},
    {0, 0, 'f', CSI_CUP},
    {0, 0, 'J', CSI_ED},
    {0, 0, 'K', CSI_EL},
    {0, 0, 'L', CSI_IL},
    {0, 0, 'M', CSI_DL},
    {0, 0, '@', CSI_ICH},
    {0, 0, 'P', CSI_DCH},
    {0, 0, 'X', CSI_ECH},
    {0, 0, 'c', CSI_DA},
    {0, 0, 'g', CSI_TBC},
    {0, 0, 'h', CSI_SM},
    {0, 0, 'l', CSI_RM},
    {0, 0, 'i', CSI_MC},
    {0, 0, 'm', CSI_SGR},
    {0, 0, 'n', CSI_DSR},
    {0, 0, 'r', CSI_DECSTBM},
    {0, '"', 'p', CSI_DECSCL},
    {0, '"', 'q', CSI_DECSCA},
    {0, '!', 'p', CSI_DECSTR},
    {'>', 0, 'c', CSI_secondary_DA},
    {'?', 0, 0, CSI_private},
};

using CsiHandler = void (*)(Context&);

// The plain rows (no marker, no intermediate) by final, for the common case.
constexpr std::array<CsiHandler, 128> plain_index() {
  std::array<CsiHandler, 128> t{};
  for (const CsiRow& r : kCsiRows)
    if (!r.marker && !r.intermediate) t[r.final] = r.handler;
  return t;
}

constexpr std::array<CsiHandler, 128> kPlainCsi = plain_index();

CsiHandler find_handler(const VtSequence& s) {
  if (s.ignored || s.too_many_intermediates || s.intermediate_count > 1 || s.final >= 128)
    return nullptr;
  if (!s.marker && !s.intermediate_count) return kPlainCsi[s.final];
  for (const CsiRow& r : kCsiRows)
    if (r.marker == s.marker && r.intermediate == s.intermediate() &&
        (!r.final || r.final == s.final))
      return r.handler;
  return nullptr;
}

}  // namespace

void csi_dispatch(Context& ctx, const VtSequence& s) {
  CsiHandler h = find_handler(s);
  if (!h) return;
  ctx.parser.params = s.params;
  ctx.parser.final = s.final;
  h(ctx);
}

void control_function(Context& ctx, int final) {
  if (final >= 0 && final < 128 && kPlainCsi[final]) kPlainCsi[final](ctx);
}

void default_tab_stops(Context& ctx) {
  // Index 0 is excluded although 0 % 8 is 0. The last stop is index 72, column 73, and stops set
  // by the host are overwritten.
  for (int i = 0; i < kColumns; ++i) ctx.term.tab_stops[i] = i > 0 && i % 8 == 0 ? 1 : 0;
}

}  // namespace orn
