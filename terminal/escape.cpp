// The escape interpreter: ESC (or a C1 byte standing for ESC and a final)
// starts one call that reads the whole sequence and acts on it.  Handlers
// are looked up by the final byte; each returns kSeqDone, or kSeqAbandon /
// kSeqRestart when a byte it read ended the sequence.
#include <array>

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

using EscHandler = int (*)(Context&);

bool in_controller_mode(const Context& ctx) { return ctx.printer.print_control != 0; }

int Esc_DECKPAM(Context& ctx) {
  ctx.kbd.keypad_application = 1;
  return kSeqDone;
}

int Esc_DECKPNM(Context& ctx) {
  ctx.kbd.keypad_application = 0;
  return kSeqDone;
}

// SCS: the intermediate picks G0..G3, the next byte the set.
int designate_into(Context& ctx, int g) {
  int b = seq_next_byte(ctx);
  if (b == kSeqAbandon || b == kSeqRestart) return b;
  designate(ctx, g, charset_for_final(b));
  return kSeqDone;
}
int Esc_SCS0(Context& ctx) { return designate_into(ctx, 0); }
int Esc_SCS1(Context& ctx) { return designate_into(ctx, 1); }
int Esc_SCS2(Context& ctx) { return designate_into(ctx, 2); }
int Esc_SCS3(Context& ctx) { return designate_into(ctx, 3); }

int Esc_LS1R(Context& ctx) { return invoke_gr(ctx, 1), kSeqDone; }
int Esc_LS2(Context& ctx) { return invoke_gl(ctx, 2), kSeqDone; }
int Esc_LS2R(Context& ctx) { return invoke_gr(ctx, 2), kSeqDone; }
int Esc_LS3(Context& ctx) { return invoke_gl(ctx, 3), kSeqDone; }
int Esc_LS3R(Context& ctx) { return invoke_gr(ctx, 3), kSeqDone; }

// ESC SP F / ESC SP G
int Esc_SP(Context& ctx) {
  int b = seq_next_byte(ctx);
  if (b == kSeqAbandon || b == kSeqRestart) return b;
  if (b == 'F') Esc_S7C1T(ctx);
  if (b == 'G') Esc_S8C1T(ctx);
  return kSeqDone;
}

// Index: below the region the cursor still moves down to line 24, where
// lines top_margin..24 scroll.
int Esc_IND(Context& ctx) {
  if (in_controller_mode(ctx)) return kSeqDone;
  const TerminalState& t = ctx.term;
  int line, col;
  get_cursor(ctx, line, col);
  if (line == t.bottom_margin)
    scroll_lines(ctx, t.top_margin, t.bottom_margin, false);
  else if (line < kLines)
    set_cursor(ctx, line + 1, col);
  else
    scroll_lines(ctx, t.top_margin, kLines, false);
  return kSeqDone;
}

int Esc_RI(Context& ctx) {
  if (in_controller_mode(ctx)) return kSeqDone;
  const TerminalState& t = ctx.term;
  int line, col;
  get_cursor(ctx, line, col);
  if (line == t.top_margin)
    scroll_lines(ctx, t.top_margin, t.bottom_margin, true);
  else if (line > 1)
    set_cursor(ctx, line - 1, col);
  else
    scroll_lines(ctx, 1, t.bottom_margin, true);
  return kSeqDone;
}

int Esc_NEL(Context& ctx) {
  if (in_controller_mode(ctx)) return kSeqDone;
  Esc_IND(ctx);
  set_cursor(ctx, ctx.plat.cursor_row(), 1);
  ctx.term.hidden_column = 0;
  ctx.term.pending_wrap = 0;
  return kSeqDone;
}

int Esc_HTS(Context& ctx) {
  ctx.term.tab_stops[ctx.plat.cursor_col()] = 1;
  return kSeqDone;
}

int Esc_DECALN(Context& ctx) {
  uint8_t* p = cell_at(ctx, 1, 1);
  for (int i = 0; i < kLines * kColumns; ++i) {
    p[i * 2] = 'E';
    p[i * 2 + 1] = 7;
  }
  return kSeqDone;
}

// ESC # 3/4/5/6/8
int Esc_hash(Context& ctx) {
  int b = seq_next_byte(ctx);
  if (b == kSeqAbandon || b == kSeqRestart) return b;
  switch (b) {
    case '8':
      return Esc_DECALN(ctx);
    case '3':
    case '4':
      set_line_width(ctx, 3);
      break;
    case '6':
      set_line_width(ctx, 1);
      break;
    case '5':
      set_line_width(ctx, 0);
      break;
  }
  return kSeqDone;
}

int Esc_DECID(Context& ctx) {
  report_primary_da(ctx);
  return kSeqDone;
}

int Esc_DECSC(Context& ctx) {
  SavedCursor& s = ctx.parser.saved;
  get_cursor(ctx, s.line, s.column);
  s.sgr_flags = ctx.term.sgr_flags;
  s.gl_index = ctx.charsets.gl_index;
  s.gr_index = ctx.charsets.gr_index;
  for (int g = 0; g < 4; ++g) s.g_sets[g] = ctx.charsets.g_sets[g];
  s.autowrap = ctx.settings.autowrap;
  s.origin_mode = ctx.term.origin_mode;
  s.saved = 1;
  return kSeqDone;
}

int Esc_DECRC(Context& ctx) {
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
  return kSeqDone;
}

// Full reset: the current configuration file is read again (a replay has
// none).
int Esc_RIS(Context& ctx) {
  if (ctx.config_path[0] && ctx.commands.reload_configuration)
    ctx.commands.reload_configuration(ctx);
  scroll_window(ctx, 2, 1, 25, kColumns, 0, 0);
  set_cursor(ctx, 1, 1);
  ctx.term.hidden_column = 0;
  ctx.term.pending_wrap = 0;
  return kSeqDone;
}

// One more result of seq_next_byte inside a string.  Once in_string is
// clear the string has ended, and the result says how.
int string_step(Context& ctx, int r) {
  ParserState& p = ctx.parser;
  if (r == kSeqAbandon) {
    p.in_string = 0;
    return r;
  }
  if (p.in_string == kStringEsc) {
    p.in_string = 0;
    return r == kSeqRestart ? r : kSeqDone;
  }
  if (r == kSeqRestart) p.in_string = kStringEsc;
  return kSeqDone;
}

// A host that never ends its string must not keep the local keys out: a
// waiting key leaves the rest of the string to the main loop.
int swallow_string(Context& ctx) {
  while (ctx.parser.in_string) {
    if (kbd_key_ready(ctx)) return kSeqDone;
    int r = string_step(ctx, seq_next_byte(ctx));
    if (!ctx.parser.in_string) return r;
  }
  return kSeqDone;
}

// Device control strings are swallowed up to the string terminator.
int Esc_DCS(Context& ctx) {
  ctx.parser.in_string = kStringBody;
  return swallow_string(ctx);
}

int Esc_CSI(Context& ctx) { return control_sequence(ctx); }

constexpr std::array<EscHandler, 128> make_table() {
  std::array<EscHandler, 128> t{};
  t['['] = Esc_CSI;
  t['='] = Esc_DECKPAM;
  t['>'] = Esc_DECKPNM;
  t['('] = Esc_SCS0;
  t[')'] = Esc_SCS1;
  t['*'] = Esc_SCS2;
  t['+'] = Esc_SCS3;
  t['~'] = Esc_LS1R;
  t['n'] = Esc_LS2;
  t['}'] = Esc_LS2R;
  t['o'] = Esc_LS3;
  t['|'] = Esc_LS3R;
  t[' '] = Esc_SP;
  t['D'] = Esc_IND;
  t['M'] = Esc_RI;
  t['E'] = Esc_NEL;
  t['H'] = Esc_HTS;
  t['#'] = Esc_hash;
  t['Z'] = Esc_DECID;
  t['7'] = Esc_DECSC;
  t['8'] = Esc_DECRC;
  t['c'] = Esc_RIS;
  t['P'] = Esc_DCS;
  return t;
}

constexpr std::array<EscHandler, 128> kEscTable = make_table();

// The final a C1 byte stands for; others stand for themselves.
int c1_final(int b) {
  switch (b) {
    case 0x84:
      return 'D';
    case 0x85:
      return 'E';
    case 0x88:
      return 'H';
    case 0x8D:
      return 'M';
    case 0x8E:
      return 'N';
    case 0x8F:
      return 'O';
    case 0x90:
      return 'P';
    case 0x9B:
      return '[';
    case 0x9C:
      return '/';
    default:
      return b;
  }
}

void start_copy(Context& ctx) {
  ParserState& p = ctx.parser;
  p.seq_copy[0] = ascii::kEsc;
  p.seq_copy[1] = 0;
  p.seq_len = 1;
  p.printer_switched = 0;
}

// One sequence; kSeqRestart when an ESC inside it starts another.
int read_sequence(Context& ctx, int first) {
  start_copy(ctx);
  int final;
  if (first != ascii::kEsc) {
    final = c1_final(first);
    ParserState& p = ctx.parser;
    p.seq_copy[p.seq_len++] = static_cast<char>(final);
    p.seq_copy[p.seq_len] = 0;
  } else {
    final = seq_next_byte(ctx);
    if (final == kSeqAbandon || final == kSeqRestart) return final;
  }
  if (final < 0 || final >= 128 || !kEscTable[final]) return kSeqDone;
  return kEscTable[final](ctx);
}

}  // namespace

void term_string_byte(Context& ctx, uint8_t b) {
  int r = seq_take(ctx, b);
  if (r == kSeqControl) return;
  r = string_step(ctx, r);
  if (ctx.parser.in_string) r = swallow_string(ctx);
  if (r == kSeqRestart) term_escape(ctx, ascii::kEsc);
}

void term_escape(Context& ctx, int first) {
  while (read_sequence(ctx, first) == kSeqRestart) first = ascii::kEsc;
  print_sequence_copy(ctx);
}

}  // namespace orn
