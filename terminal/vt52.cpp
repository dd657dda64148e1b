// What a VT52 command does (at level 52 an ESC is followed by one command
// byte, ESC Y by two more coordinate bytes; the parser reads them).
// Commands that move the cursor or change the screen are ignored in
// printer controller mode.
#include <array>

#include "core/context.h"
#include "platform/ascii.h"
#include "terminal/charsets.h"
#include "terminal/control_functions.h"
#include "terminal/dispatch.h"
#include "terminal/printer.h"
#include "terminal/reports.h"
#include "terminal/screen.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"

namespace orn {

namespace {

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
  ctx.parser.params = VtParams{};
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

}  // namespace

// ESC Y r c: line r - 31, column c - 31.  A coordinate outside the
// terminal area is limited to its nearest edge.
void vt52_dispatch(Context& ctx, uint8_t command, uint8_t row, uint8_t column) {
  if (command == 'Y') {
    if (!ctx.printer.print_control) move_to(ctx, row - 31, column - 31);
    return;
  }
  if (command >= 128 || !kCommands[command].handler) return;
  if (kCommands[command].ignored_in_controller_mode && ctx.printer.print_control) return;
  kCommands[command].handler(ctx);
}

}  // namespace orn
