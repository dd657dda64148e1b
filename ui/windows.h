// Pop-up windows: every local screen is drawn over the terminal in a window
// that saves the cells it covers and gives them back when it closes.  Open
// windows form a stack; the top one has a double frame, those beneath it a
// single one.  Selecting or closing a window below the top peels the
// windows above it off the screen (each swap leaves a window's own image in
// its save area) and puts them back afterwards, so every window always
// holds exactly what lies beneath it.  Rows 1-25, columns 1-80.
#pragma once

#include <cstdint>

namespace orn {

struct Context;

void draw_double_frame(Context& ctx, int top, int left, int bottom, int right);
void draw_single_frame(Context& ctx, int top, int left, int bottom, int right);
// direction 0: screen into `buffer`; 1: `buffer` onto the screen.
void copy_rect(Context& ctx, int top, int left, int bottom, int right, uint8_t* buffer,
               int direction);
void display_off(Context& ctx);
void display_on(Context& ctx);

// The new window's index, or -1 (table full, memory short, bad rectangle).
int win_open(Context& ctx, int top, int left, int bottom, int right, int explode);
int win_close(Context& ctx, int index);
int win_select(Context& ctx, int index);
int win_locate(Context& ctx, int index, int row, int col);
int win_clear(Context& ctx, int index);
int win_scroll(Context& ctx, int index, int lines, int direction);
int win_set_colour(Context& ctx, int index, int fg, int bg);

}  // namespace orn
