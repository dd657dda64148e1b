// The terminal's entry points for the rest of the program.
#pragma once

#include <cstdint>

namespace orn {

struct Context;

// Start values of the terminal state, character sets, level, keyboard and
// printer modes; builds the translation tables.
void term_init(Context& ctx);
// One received byte (never NUL outside transfers).
void term_receive(Context& ctx, uint8_t b);
// Text at the cursor in one attribute; the cursor does not move.
void put_string(Context& ctx, const char* text, int fg, int bg);
// Terminal cursor: line 1..24, column 1..80.
void get_cursor(Context& ctx, int& line, int& column);
void set_cursor(Context& ctx, int line, int column);
void compute_text_colours(Context& ctx);
void beep(Context& ctx);
// Printer stream.
void print_byte(Context& ctx, uint8_t b);
void print_flush(Context& ctx);

}  // namespace orn
