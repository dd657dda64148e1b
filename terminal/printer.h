// The printer side of the terminal: AutoPrint, printer controller mode,
// print screen and print line, over a buffered byte stream.
#pragma once

#include <cstdint>

namespace orn {

struct Context;

void print_screen(Context& ctx);
void print_cursor_line(Context& ctx);
// CSI Pn i.
void media_copy(Context& ctx, int pn);
// CSI ? 4 i and CSI ? 5 i, VT52 ESC _ and ESC ^; on needs a printer.
void set_auto_print(Context& ctx, bool on);
// Printer controller mode on or off (off flushes first).
void set_print_control(Context& ctx, bool on);
// VT52 ESC V: the cursor line, whether or not there is a printer, no flush.
void vt52_print_line(Context& ctx);
// VT52 ESC ]: all 25 rows of the page, the menu line included, each ended
// by CR LF, as the PC's own print-screen service prints them.
void print_whole_page(Context& ctx);
// Sends the copy of the sequence just read, when a printer mode is on
// (unless the sequence itself switched one).
void print_sequence_copy(Context& ctx);

}  // namespace orn
