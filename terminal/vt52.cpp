// At level 52 an ESC is followed by one command byte (ESC Y by two more
// coordinate bytes).  Whatever byte arrives is the command, controls and a
// second ESC included.  Commands that move the cursor or change the screen
// are ignored in printer controller mode; their bytes are still read.  The sequence is
// copied to the printer while a printer mode is on, unless the command
// itself switched one.
#include "terminal/vt52.h"

#include <array>

#include "core/context.h"
#include "platform/ascii.h"
#include "serial/comm.h"
#include "terminal/charsets.h"
#include "terminal/control_functions.h"
#include "terminal/printer.h"
#include "terminal/reports.h"
#include "terminal/screen.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"

namespace orn {

namespace {

bool printing(const Context& ctx) { return ctx.printer.auto_print || ctx.printer.print_control; }

void record(Context& ctx, int b) {
  ParserState& p = ctx.parser;
  if (!printing(ctx) || p.seq_len >= 79) return;
  p.seq_copy[p.seq_len++] = static_cast<char>(b);
  p.seq_copy[p.seq_len] = 0;
}

// One byte of the sequence, kNoByte after 54 ticks.
int next(Context& ctx) {
  int b = comm_wait_byte(ctx);
  if (b != kNoByte) record(ctx, b);
  return b;
}

void move_to(Context& ctx, int line, int col) {
  set_cursor(ctx, line, col);
  ctx.term.hidden_column = 0;
  ctx.term.pending_wrap = 0;
}

// Cursor moves by one; margins do not apply.
void move_by(Context& ctx, int dl, int dc) {
  int line, col;
  get_cursor(ctx, line, col);
  move_to(ctx, line + dl, col + dc);
}

void VT52_CUU(Context& ctx) { move_by(ctx, -1, 0); }
void VT52_CUD(Context& ctx) { move_by(ctx, 1, 0); }
void VT52_CUF(Context& ctx) { move_by(ctx, 0, 1); }
void VT52_CUB(Context& ctx) { move_by(ctx, 0, -1); }
void VT52_HOME(Context& ctx) { move_to(ctx, 1, 1); }

// Graphics mode changes the set in GL, whichever G set that is.
void VT52_EGM(Context& ctx) { designate(ctx, ctx.charsets.gl_index, kSetGraphics); }
void VT52_XGM(Context& ctx) { designate(ctx, ctx.charsets.gl_index, kSetAscii); }

// Reverse line feed: on line 1 the region scrolls down.
void VT52_RI(Context& ctx) {
  int line, col;
  get_cursor(ctx, line, col);
  if (line > 1)
    set_cursor(ctx, line - 1, col);
  else
    scroll_lines(ctx, ctx.term.top_margin, ctx.term.bottom_margin, true);
  ctx.term.pending_wrap = 0;
}

// Erase to end of screen, as ED 0.
void VT52_ED(Context& ctx) {
  ctx.parser.params.count = 1;
  ctx.parser.params.slot[0][0] = 0;
  control_function(ctx, 'J');
}

// Erase to end of line; from column 1 the line also becomes single width.
void VT52_EL(Context& ctx) {
  int line, col;
  get_cursor(ctx, line, col);
  if (col == 1) ctx.term.line_width[line - 1] = 0;
  erase_to_eol(ctx);
}

void VT52_PL(Context& ctx) { vt52_print_line(ctx); }
void VT52_PCON(Context& ctx) { set_print_control(ctx, true); }
void VT52_PCOFF(Context& ctx) { set_print_control(ctx, false); }
void VT52_IDENT(Context& ctx) { report_vt52_identify(ctx); }
void VT52_PS(Context& ctx) { print_whole_page(ctx); }
void VT52_APON(Context& ctx) { set_auto_print(ctx, true); }
void VT52_APOFF(Context& ctx) { set_auto_print(ctx, false); }

// Leave VT52 mode.  Entered from the settings rather than by DECANM there
// is no saved level: the start-up default, 200, is taken.
void VT52_ANSI(Context& ctx) {
  uint16_t l = ctx.level.saved_level;
  ctx.settings.terminal_level = static_cast<uint8_t>(l ? l : 200);
}

void VT52_KPAM(Context& ctx) { ctx.kbd.keypad_application = 1; }
void VT52_KPNM(Context& ctx) { ctx.kbd.keypad_application = 0; }

struct Command {
  void (*handler)(Context&);
  bool ignored_in_controller_mode;
};

constexpr std::array<Command, 128> make_table() {
  std::array<Command, 128> t{};
  t['A'] = {VT52_CUU, true};
  t['B'] = {VT52_CUD, true};
  t['C'] = {VT52_CUF, true};
  t['D'] = {VT52_CUB, true};
  t['F'] = {VT52_EGM, false};
  t['G'] = {VT52_XGM, false};
  t['H'] = {VT52_HOME, true};
  t['I'] = {VT52_RI, true};
  t['J'] = {VT52_ED, true};
  t['K'] = {VT52_EL, true};
  t['V'] = {VT52_PL, false};
  t['W'] = {VT52_PCON, false};
  t['X'] = {VT52_PCOFF, false};
  t['Z'] = {VT52_IDENT, false};
  t[']'] = {VT52_PS, false};
  t['^'] = {VT52_APON, false};
  t['_'] = {VT52_APOFF, false};
  t['<'] = {VT52_ANSI, false};
  t['='] = {VT52_KPAM, false};
  t['>'] = {VT52_KPNM, false};
  return t;
}

constexpr std::array<Command, 128> kCommands = make_table();

// ESC Y r c: line r - 31, column c - 31.  A coordinate outside the
// terminal area is limited to its nearest edge.
bool VT52_DCA(Context& ctx) {
  int r = next(ctx);
  if (r == kNoByte) return false;
  int c = next(ctx);
  if (c == kNoByte) return false;
  if (!ctx.printer.print_control) move_to(ctx, r - 31, c - 31);
  return true;
}

// Acts on one command byte; false when the sequence timed out.
bool act(Context& ctx, int b) {
  if (b == 'Y') return VT52_DCA(ctx);
  if (b < 0 || b >= 128 || !kCommands[b].handler) return true;
  if (kCommands[b].ignored_in_controller_mode && ctx.printer.print_control) return true;
  kCommands[b].handler(ctx);
  return true;
}

}  // namespace

void vt52_escape(Context& ctx) {
  ParserState& p = ctx.parser;
  p.seq_copy[0] = ascii::kEsc;
  p.seq_copy[1] = 0;
  p.seq_len = 1;
  p.printer_switched = 0;
  int b = next(ctx);
  if (b == kNoByte || !act(ctx, b)) return;
  print_sequence_copy(ctx);
}

}  // namespace orn
