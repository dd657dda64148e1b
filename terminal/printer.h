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
// CSI ? 4 i and CSI ? 5 i.
void set_auto_print(Context& ctx, bool on);
// Sends the copy of the sequence just read, when a printer mode is on.
void print_sequence_copy(Context& ctx);

}  // namespace orn
