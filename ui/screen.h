// Display set-up and the small operations every screen is drawn, timed
// and read with: drawing colour, BIOS scroll and cursor, cursor shape, the
// three character writers, the tick clock and the two keyboard reads (the
// quarter-second pause is serial/comm_wait.h's, included here).  Rows and columns are 1-based.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "serial/comm_wait.h"

namespace orn {

struct Context;

void detect_display(Context& ctx);
void restore_display(Context& ctx);
void underline_on(Context& ctx);
void underline_off(Context& ctx);
// A colour display in the sense of the colour rules: CGA in mode 3, or an
// EGA/MCGA/VGA with its colour flag.
bool colour_display(const Context& ctx);

void set_colour(Context& ctx, int fg, int bg);
void scroll_region(Context& ctx, int top, int left, int bottom, int right, int lines,
                   int direction);
void clear_screen(Context& ctx);
void set_screen_cursor(Context& ctx, int row, int col);
void cursor_hide(Context& ctx);
void cursor_show(Context& ctx);
void write_char(Context& ctx, uint8_t c);
void write_hrun(Context& ctx, uint8_t c, int n);
void write_vrun(Context& ctx, uint8_t c, int n);
// Writes text at (row, col) in current_attr without moving the cursor.
void write_text_at(Context& ctx, int row, int col, const char* text);

uint32_t tick_count(Context& ctx);
int kbd_key_ready(Context& ctx);
KeyCode kbd_get_key(Context& ctx);

}  // namespace orn
