// What an escape sequence does once the parser has read it (also a C1
// byte standing for ESC and a final).  A row names the intermediate and
// final it answers; a row without a final takes any (the character set
// designations).
#include "config/config_state.h"
#include "core/context.h"
#include "platform/ascii.h"
#include "terminal/charsets.h"
#include "terminal/control_functions.h"
#include "terminal/dispatch.h"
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

bool in_controller_mode(const Context& ctx) { return ctx.printer.print_control != 0; }

void Esc_DECKPAM(Context& ctx) { ctx.kbd.keypad_application = 1; }
void Esc_DECKPNM(Context& ctx) { ctx.kbd.keypad_application = 0; }

void Esc_LS1R(Context& ctx) { invoke_gr(ctx, 1); }
void Esc_LS2(Context& ctx) { invoke_gl(ctx, 2); }
void Esc_LS2R(Context& ctx) { invoke_gr(ctx, 2); }
void Esc_LS3(Context& ctx) { invoke_gl(ctx, 3); }
void Esc_LS3R(Context& ctx) { invoke_gr(ctx, 3); }

// SCS: the intermediate picks G0..G3, the final the set.
void Esc_SCS0(Context& ctx) { designate(ctx, 0, charset_for_final(ctx.parser.final)); }
void Esc_SCS1(Context& ctx) { designate(ctx, 1, charset_for_final(ctx.parser.final)); }
void Esc_SCS2(Context& ctx) { designate(ctx, 2, charset_for_final(ctx.parser.final)); }
void Esc_SCS3(Context& ctx) { designate(ctx, 3, charset_for_final(ctx.parser.final)); }

// ESC # 3 and 4 (double height, drawn double width), 5 and 6.
void Esc_DECDHL(Context& ctx) { set_line_width(ctx, 3); }
void Esc_DECSWL(Context& ctx) { set_line_width(ctx, 0); }
void Esc_DECDWL(Context& ctx) { set_line_width(ctx, 1); }

void Esc_IND(Context& ctx) {
  if (in_controller_mode(ctx)) return;
  const TerminalState& t = ctx.term;
  int line, col;
  get_cursor(ctx, line, col);
  if (line == t.bottom_margin)
    scroll_lines(ctx, t.top_margin, t.bottom_margin, false);
  else if (line < kLines)
    set_cursor(ctx, line + 1, col);
  else
    scroll_lines(ctx, t.top_margin, kLines, false);
  return;
}

void Esc_RI(Context& ctx) {
  if (in_controller_mode(ctx)) return;
  const TerminalState& t = ctx.term;
  int line, col;
  get_cursor(ctx, line, col);
  if (line == t.top_margin)
    scroll_lines(ctx, t.top_margin, t.bottom_margin, true);
  else if (line > 1)
    set_cursor(ctx, line - 1, col);
  else
    scroll_lines(ctx, 1, t.bottom_margin, true);
  return;
}

void Esc_NEL(Context& ctx) {
  if (in_controller_mode(ctx)) return;
  Esc_IND(ctx);
  set_cursor(ctx, ctx.plat.cursor_row(), 1);
  ctx.term.hidden_column = 0;
  ctx.term.pending_wrap = 0;
  return;
}

void Esc_HTS(Context& ctx) {
  ctx.term.tab_stops[ctx.plat.cursor_col()] = 1;
  return;
}

void Esc_DECALN(Context& ctx) {
  for (int line = 1; line <= kLines; ++line) plane_clear(ctx, line, 1, kColumns);
  uint8_t* p = cell_at(ctx, 1, 1);
  for (int i = 0; i < kLines * kColumns; ++i) {
    p[i * 2] = 'E';
    p[i * 2 + 1] = 7;
  }
  return;
}

void Esc_DECID(Context& ctx) {
  report_primary_da(ctx);
  return;
}

void Esc_DECSC(Context& ctx) {
  SavedCursor& s = ctx.parser.saved;
  get_cursor(ctx, s.line, s.column);
  s.sgr_flags = ctx.term.sgr_flags;
  s.gl_index = ctx.charsets.gl_index;
  s.gr_index = ctx.charsets.gr_index;
  for (int g = 0; g < 4; ++g) s.g_sets[g] = ctx.charsets.g_sets[g];
  s.autowrap = ctx.settings.autowrap;
  s.origin_mode = ctx.term.origin_mode;
  s.saved = 1;
  return;
}

void Esc_DECRC(Context& ctx) {
  const SavedCursor s = ctx.parser.saved.saved ? ctx.parser.saved : SavedCursor{};
  ctx.term.sgr_flags = s.sgr_flags;
  ctx.charsets.gl_index = s.gl_index;
  ctx.charsets.gr_index = s.gr_index;
  for (int g = 0; g < 4; ++g) ctx.charsets.g_sets[g] = s.g_sets[g];
  reload_tables(ctx);
  ctx.settings.autowrap = s.autowrap;
  ctx.term.origin_mode = s.origin_mode;
  compute_text_colours(ctx);
  set_cursor(ctx, s.line, s.column);
  if (!ctx.parser.saved.saved) {
    ctx.term.hidden_column = 0;
    ctx.term.pending_wrap = 0;
  }
  return;
}

// Full reset: what a VT220's power-up gives (character sets and shifts,
// modes, tab stops, margins, rendition), the screen cleared.  A
// configuration that was read is read again, between runs (a replay has
// none).
void Esc_RIS(Context& ctx) {
  terminal_reset(ctx);
  scroll_window(ctx, 2, 1, 25, kColumns, 0, 0);
  set_cursor(ctx, 1, 1);
  if (ctx.config.loaded) ctx.parser.reread_wanted = 1;
}

// Rows keyed by (intermediate, final); no row, no action.
struct EscRow {
  uint8_t intermediate;
  uint8_t final;
  void (*handler)(Context&);
};

constexpr EscRow kEscRows[] = {
    {0, '=', Esc_DECKPAM},  {0, '>', Esc_DECKPNM},  {'(', 0, Esc_SCS0},     {')', 0, Esc_SCS1},
    {'*', 0, Esc_SCS2},     {'+', 0, Esc_SCS3},     {0, '~', Esc_LS1R},     {0, 'n', Esc_LS2},
    {0, '}', Esc_LS2R},     {0, 'o', Esc_LS3},      {0, '|', Esc_LS3R},     {' ', 'F', Esc_S7C1T},
    {' ', 'G', Esc_S8C1T},  {0, 'D', Esc_IND},      {0, 'M', Esc_RI},       {0, 'E', Esc_NEL},
    {0, 'H', Esc_HTS},      {'#', '3', Esc_DECDHL}, {'#', '4', Esc_DECDHL}, {'#', '5', Esc_DECSWL},
    {'#', '6', Esc_DECDWL}, {'#', '8', Esc_DECALN}, {0, 'Z', Esc_DECID},    {0, '7', Esc_DECSC},
    {0, '8', Esc_DECRC},    {0, 'c', Esc_RIS},
};

}  // namespace

void esc_dispatch(Context& ctx, const VtSequence& s) {
  if (s.ignored || s.too_many_intermediates || s.intermediate_count > 1) return;
  for (const EscRow& r : kEscRows) {
    if (r.intermediate != s.intermediate() || (r.final && r.final != s.final)) continue;
    ctx.parser.final = s.final;
    r.handler(ctx);
    return;
  }
}

}  // namespace orn
