// The dispatch of received bytes, the C0 control characters and the
// reading of sequence bytes and parameters.  Parameters are kept as digit
// strings (30 slots of at most 14 digits) and converted when a handler
// reads them, wrapping to 16 bits.
#include "terminal/parser.h"

#include "core/context.h"
#include "platform/ascii.h"
#include "serial/comm.h"
#include "serial/serial_state.h"
#include "terminal/charsets.h"
#include "terminal/printer.h"
#include "terminal/screen.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "terminal/vt52.h"
#include "terminal/zmodem_detect.h"

namespace orn {

using namespace ascii;

namespace {

bool printing(const Context& ctx) { return ctx.printer.auto_print || ctx.printer.print_control; }

// Ctrl_BS
void Ctrl_BS(Context& ctx) {
  TerminalState& t = ctx.term;
  int line, col;
  get_cursor(ctx, line, col);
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
  if (target > kColumns) target = kColumns;
  if (double_width(ctx, line)) target = (target - 1) * 2 > 79 ? kColumns : (target - 1) * 2 + 1;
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
      put_cell_advance(ctx, 0xA8, ctx.term.text_fg, ctx.term.text_bg);
      break;
    default:
      break;
  }
}

void record(Context& ctx, int b) {
  ParserState& p = ctx.parser;
  if (p.seq_len < 79) p.seq_copy[p.seq_len++] = static_cast<char>(b);
  p.seq_copy[p.seq_len] = 0;
}

bool is_digit(int b) { return b >= '0' && b <= '9'; }

}  // namespace

void term_receive(Context& ctx, uint8_t b) {
  if (ctx.parser.in_string) {
    term_string_byte(ctx, b);
    return;
  }
  const bool dec = ctx.settings.dec_charset != 0;
  if (b == kEsc) {
    if (ctx.settings.terminal_level == 52)
      vt52_escape(ctx);
    else
      term_escape(ctx, kEsc);
    return;
  }
  if (dec && b >= 0x80 && b <= 0x9F) {
    term_escape(ctx, b);
    return;
  }
  if (b < 0x20) {
    term_control(ctx, b);
    if (b == kCan) zmodem_look_after_can(ctx);
    return;
  }
  put_char(ctx, dec ? ctx.charsets.active_table[b] : b);
}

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

int seq_take(Context& ctx, int b) {
  if (b < 0x20) {
    if (b == kEsc) return kSeqRestart;
    term_control(ctx, static_cast<uint8_t>(b));
    return b == kCan || b == kSub ? kSeqAbandon : kSeqControl;
  }
  if (printing(ctx)) record(ctx, b);
  return b;
}

int seq_next_byte(Context& ctx) {
  for (;;) {
    int b = comm_wait_byte(ctx);
    if (b == kNoByte) return kSeqAbandon;
    int r = seq_take(ctx, b);
    if (r != kSeqControl) return r;
  }
}

int seq_parse_params(Context& ctx, int first) {
  ParamStore& ps = ctx.parser.params;
  ps.count = 1;
  ps.slot[0][0] = 0;
  int len = 0;
  if (is_digit(first)) {
    ps.slot[0][len++] = static_cast<char>(first);
    ps.slot[0][len] = 0;
  } else if (first == ';') {
    ps.slot[1][0] = 0;
    ps.count = 2;
  } else if (first != 0) {
    return first;
  }
  for (;;) {
    int b = seq_next_byte(ctx);
    if (b == kSeqAbandon || b == kSeqRestart) return b;
    char* slot = ps.slot[ps.count - 1];
    if (is_digit(b)) {
      if (len < kParamDigits) {
        slot[len++] = static_cast<char>(b);
        slot[len] = 0;
      }
    } else if (b == ';' && ps.count < kParamSlots) {
      ps.slot[ps.count++][0] = 0;
      len = 0;
    } else {
      return b;
    }
  }
}

int param(const Context& ctx, int i) {
  const ParamStore& ps = ctx.parser.params;
  if (i < 0 || i >= ps.count) return 0;
  uint32_t v = 0;
  for (const char* s = ps.slot[i]; *s; ++s) v = v * 10 + static_cast<uint32_t>(*s - '0');
  return static_cast<int16_t>(static_cast<uint16_t>(v));
}

int param_at_least_1(const Context& ctx, int i) {
  int v = param(ctx, i);
  return v < 1 ? 1 : v;
}

int param_count(const Context& ctx) { return ctx.parser.params.count; }

}  // namespace orn
