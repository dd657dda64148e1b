// The screen model's operations on the video page.  Terminal line L
// (1..24) is BIOS row L; column C is 1..80.  There is no copy of the
// screen: cells are written into and read back from the page, and the
// terminal cursor is the BIOS cursor.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orn {

struct Context;
struct PlaneCell;

constexpr int kLines = 24;
constexpr int kColumns = 80;

// Cell (character byte, attribute byte follows) of terminal line, column.
uint8_t* cell_at(Context& ctx, int line, int column);
// The code-point plane's entry of the same cell.
PlaneCell* plane_at(Context& ctx, int line, int column);
// Columns from..to are about to be written or blanked: their plane
// entries go, and the other half of a wide character cut there is blanked.
void plane_clear(Context& ctx, int line, int from, int to);
// Attribute of every scroll, erase and inserted blank.
uint8_t fill_attr(const Context& ctx);
bool double_width(const Context& ctx, int line);

// Printable bytes (translated through the active sets here); draws a
// run up to column 79 at once, one character otherwise.  Returns how many
// were drawn; the caller hands it the rest.
size_t put_text(Context& ctx, const uint8_t* run, size_t n);
// What the page holds where the plane holds a character code page 437
// lacks: the screen image and the session screen file show it so.
constexpr uint8_t kPlaneStandIn = '?';
// One character decoded from UTF-8 (A0h and above).
void put_unicode(Context& ctx, uint32_t cp);
// Decoded characters, drawn as put_text draws bytes; returns how many.
size_t put_unicode_run(Context& ctx, const uint32_t* chars, size_t n);
void put_cell_advance(Context& ctx, uint8_t c, int fg, int bg);
// ORN's own text (a line's time stamp) at the cursor in `attr`, placed and
// wrapped as received text is, never through the character sets nor to
// the printer.
void put_own_text(Context& ctx, const char* text, size_t n, uint8_t attr);

// Screen rows and columns, 1-based; n = 0 clears the window.
void scroll_window(Context& ctx, int top, int left, int bottom, int right, int n, int down);
// Scrolls terminal lines top..bottom by one line.
void scroll_lines(Context& ctx, int top, int bottom, bool down);
void erase_to_eol(Context& ctx);
// Blanks columns from..to of a line; line widths stay.
void clear_cells(Context& ctx, int line, int from, int to);
// n cells at the cursor, whole 80-column line; the cursor does not move.
void insert_blank(Context& ctx, int n = 1);
void delete_char(Context& ctx, int n = 1);

// 0 single width, 1 double width, 3 double width asked for as double height.
void set_line_width(Context& ctx, uint8_t width);

uint8_t flip_cell_colours(const Context& ctx, uint8_t a);
void set_reverse_screen(Context& ctx, bool on);

uint8_t read_video_byte(const Context& ctx, int offset);

}  // namespace orn
