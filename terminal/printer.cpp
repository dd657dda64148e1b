// The printer stream is a buffer written to the platform printer when it
// fills or is flushed; bytes go out exactly as given.  AutoPrint copies
// everything received after it has acted; printer controller mode sends
// received text and controls to the printer instead of the screen.
#include "terminal/printer.h"

#include "core/context.h"
#include "terminal/screen.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"

namespace orn {

namespace {

// Sends the 80 character bytes without attributes and adds no line end, so callers that print
// several lines produce one unbroken run of bytes.
void print_line(Context& ctx, int line) {
  const uint8_t* p = cell_at(ctx, line, 1);
  for (int c = 0; c < kColumns; ++c) print_byte(ctx, p[c * 2]);
}

}  // namespace

void set_print_control(Context& ctx, bool on) {
  if (!on) print_flush(ctx);
  ctx.printer.print_control = on ? 1 : 0;
  // Makes print_sequence_copy skip the sequence that switched the mode, which would otherwise
  // print itself when turning it on.
  ctx.parser.printer_switched = 1;
}

void vt52_print_line(Context& ctx) { print_line(ctx, ctx.plat.cursor_row()); }

void print_whole_page(Context& ctx) {
  for (int row = 1; row <= 25; ++row) {
    for (int c = 0; c < kColumns; ++c)
      print_byte(ctx, read_video_byte(ctx, (row - 1) * 160 + c * 2));
    print_byte(ctx, 0x0D);
    print_byte(ctx, 0x0A);
  }
  print_flush(ctx);
}

void print_byte(Context& ctx, uint8_t b) {
  PrinterState& p = ctx.printer;
  // Checked before storing, so the index stays inside the buffer; a buffer that has just filled
  // waits for the next byte or a flush.
  if (p.buffered == sizeof p.buffer) print_flush(ctx);
  p.buffer[p.buffered++] = b;
}

void print_flush(Context& ctx) {
  PrinterState& p = ctx.printer;
  if (p.buffered) ctx.plat.printer_write(p.buffer, p.buffered);
  p.buffered = 0;
}

void print_screen(Context& ctx) {
  const PrinterState& p = ctx.printer;
  if (p.auto_print || p.print_control || ctx.printer_count == 0) return;
  // The margins are terminal lines and both are included, so margins 5 and 10 print six lines.
  int first = p.print_region_only ? ctx.term.top_margin : 1;
  int last = p.print_region_only ? ctx.term.bottom_margin : kLines;
  for (int line = first; line <= last; ++line) print_line(ctx, line);
  if (p.print_form_feed) print_byte(ctx, 0x0C);
  print_flush(ctx);
}

void print_cursor_line(Context& ctx) {
  if (ctx.printer_count == 0) return;
  print_line(ctx, ctx.plat.cursor_row());
  print_flush(ctx);
}

void media_copy(Context& ctx, int pn) {
  switch (pn) {
    case 0:
      print_screen(ctx);
      break;
    case 1:
      print_cursor_line(ctx);
      break;
    case 4:
      // Without a printer neither 4 nor 5 changes the mode, so the host's text keeps going to the
      // screen.
      if (ctx.printer_count > 0) set_print_control(ctx, false);
      break;
    case 5:
      if (ctx.printer_count > 0) set_print_control(ctx, true);
      break;
  }
}

void set_auto_print(Context& ctx, bool on) {
  PrinterState& p = ctx.printer;
  if (on) {
    // Refused before printer_switched is set, so the refused sequence is not marked as a switch.
    // Turning off needs no printer and flushes what is buffered.
    if (ctx.printer_count == 0) return;
  } else {
    print_flush(ctx);
  }
  p.auto_print = on ? 1 : 0;
  ctx.parser.printer_switched = 1;
}

void print_sequence_copy(Context& ctx) {
  ParserState& ps = ctx.parser;
  if (ps.printer_switched) return;
  if (!ctx.printer.auto_print && !ctx.printer.print_control) return;
  const uint8_t* copy = ps.vt.copy();
  for (int i = 0; i < ps.vt.copy_length(); ++i) print_byte(ctx, copy[i]);
}

}  // namespace orn
