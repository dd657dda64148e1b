// Cell addressing, the cursor, and the scroll, erase, insert and delete
// primitives.  Every blank gets the fill attribute (paper and ink, or the
// inverse on a reversed screen), never SGR attributes.  The line-width
// entries travel with their lines when a window scrolls.
#include "terminal/screen.h"

#include <cstring>

#include "core/context.h"
#include "platform/bios_video.h"
#include "terminal/scrollback.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "ui/screen.h"

namespace orn {

namespace {

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

void blank(uint8_t* p, int cells, uint8_t attr) {
  for (int i = 0; i < cells; ++i) {
    p[i * 2] = ' ';
    p[i * 2 + 1] = attr;
  }
}

// Moves the line-width entries of screen rows top..bottom with a scroll.
void scroll_widths(Context& ctx, int top, int bottom, int n, bool down) {
  uint8_t* w = ctx.term.line_width;
  int first = top - 2, last = bottom - 2;
  if (down) {
    for (int i = last; i >= first + n; --i) w[i] = w[i - n];
    for (int i = first; i < first + n; ++i) w[i] = 0;
  } else {
    for (int i = first; i <= last - n; ++i) w[i] = w[i + n];
    for (int i = last - n + 1; i <= last; ++i) w[i] = 0;
  }
}

// The plane's part of inserting (n > 0) or deleting (n < 0) |n| cells at
// `col`, `room` cells to the end of the line.  A wide character cut by
// the cursor, by the deleted cells' end or by the line's end is blanked.
void move_plane(Context& ctx, int line, int col, int n, int room) {
  if (!ctx.plat.plane_used()) return;
  PlaneCell* row = plane_at(ctx, line, 1);
  int count = n < 0 ? -n : n;
  auto unpair_at = [&](int c) {
    if (c > 1 && c <= kColumns && (row[c - 1].code & kPlaneRight)) {
      plane_clear(ctx, line, c, c);
      cell_at(ctx, line, c)[0] = ' ';
    }
  };
  unpair_at(col);
  PlaneCell* p = row + col - 1;
  size_t kept = static_cast<size_t>(room - count) * sizeof(PlaneCell);
  if (n > 0) {
    unpair_at(kColumns - count + 1);
    std::memmove(p + count, p, kept);
  } else {
    unpair_at(col + count);
    std::memmove(p, p + count, kept);
    p += room - count;
  }
  for (int i = 0; i < count; ++i) p[i] = PlaneCell{};
}

}  // namespace

uint8_t* cell_at(Context& ctx, int line, int column) {
  return ctx.plat.video() + (line * kColumns + column - 1) * 2;
}

PlaneCell* plane_at(Context& ctx, int line, int column) {
  return ctx.plat.plane_row(line) + column - 1;
}

void plane_clear(Context& ctx, int line, int from, int to) {
  if (!ctx.plat.plane_used() || from > to) return;
  PlaneCell* row = plane_at(ctx, line, 1);
  auto blank_half = [&](int col) {
    row[col - 1] = PlaneCell{};
    cell_at(ctx, line, col)[0] = ' ';
  };
  if (from > 1 && (row[from - 1].code & kPlaneRight)) blank_half(from - 1);
  if (to < kColumns && (row[to - 1].code & kPlaneWide)) blank_half(to + 1);
  std::memset(static_cast<void*>(row + from - 1), 0,
              static_cast<size_t>(to - from + 1) * sizeof(PlaneCell));
}

uint8_t fill_attr(const Context& ctx) {
  return static_cast<uint8_t>(ctx.settings.back_colour * 16 + ctx.settings.fore_colour);
}

bool double_width(const Context& ctx, int line) { return ctx.term.line_width[line - 1] != 0; }

void get_cursor(Context& ctx, int& line, int& column) {
  line = ctx.plat.cursor_row();
  column = ctx.plat.cursor_col() + 1;
}

// Kept inside the terminal area whatever the caller computed.
void set_cursor(Context& ctx, int line, int column) {
  ctx.plat.bios_set_cursor(clamp(line, 1, kLines), clamp(column, 1, kColumns) - 1);
}

void put_cell_advance(Context& ctx, uint8_t c, int fg, int bg) {
  int line, col;
  get_cursor(ctx, line, col);
  plane_clear(ctx, line, col, col);
  uint8_t* p = cell_at(ctx, line, col);
  p[0] = c;
  p[1] = static_cast<uint8_t>(bg * 16 + fg);
  if (col < kColumns) set_cursor(ctx, line, col + 1);
}

void scroll_window(Context& ctx, int top, int left, int bottom, int right, int n, int down) {
  top = clamp(top, 2, 25);
  bottom = clamp(bottom, 2, 25);
  if (top > bottom) top = bottom;
  left = clamp(left, 1, kColumns);
  right = clamp(right, 1, kColumns);
  if (left > right) left = right;
  unsigned count = static_cast<unsigned>(bottom - top + 1);
  if (static_cast<unsigned>(n) > count) n = static_cast<int>(count);
  bool dn = down == 1;
  if (n == 0 && left == 1 && right == kColumns) {
    for (int r = top; r <= bottom; ++r) ctx.term.line_width[r - 2] = 0;
  } else if (n > 0) {
    scroll_widths(ctx, top, bottom, n, dn);
  }
  bios_scroll(ctx.plat.video(), top - 1, left - 1, bottom - 1, right - 1, n, fill_attr(ctx), dn);
  if (ctx.plat.plane_used()) ctx.plat.plane_scroll(top - 1, left - 1, bottom - 1, right - 1, n, dn);
}

// Only the full screen feeds the scrollback: a smaller region's lines are
// still on the screen or were never the host's history.
void scroll_lines(Context& ctx, int top, int bottom, bool down) {
  if (!down && top == 1 && bottom == kLines) scrollback_feed_top(ctx);
  scroll_window(ctx, top + 1, 1, bottom + 1, kColumns, 1, down ? 1 : 0);
}

void erase_to_eol(Context& ctx) {
  int line, col;
  get_cursor(ctx, line, col);
  clear_cells(ctx, line, col, kColumns);
}

void clear_cells(Context& ctx, int line, int from, int to) {
  if (from > to) return;
  plane_clear(ctx, line, from, to);
  blank(cell_at(ctx, line, from), to - from + 1, fill_attr(ctx));
}

void insert_blank(Context& ctx, int n) {
  int line, col;
  get_cursor(ctx, line, col);
  int room = kColumns - col + 1;
  if (n > room) n = room;
  if (n <= 0) return;
  move_plane(ctx, line, col, n, room);
  uint8_t* p = cell_at(ctx, line, col);
  std::memmove(p + n * 2, p, static_cast<size_t>(room - n) * 2);
  blank(p, n, fill_attr(ctx));
}

void delete_char(Context& ctx, int n) {
  int line, col;
  get_cursor(ctx, line, col);
  int room = kColumns - col + 1;
  if (n > room) n = room;
  if (n <= 0) return;
  move_plane(ctx, line, col, -n, room);
  uint8_t* p = cell_at(ctx, line, col);
  std::memmove(p, p + n * 2, static_cast<size_t>(room - n) * 2);
  blank(p + (room - n) * 2, n, fill_attr(ctx));
}

// Converts the cursor line's characters (not attributes) between one and
// two cells per character; the cursor column follows.
void set_line_width(Context& ctx, uint8_t width) {
  int line, col;
  get_cursor(ctx, line, col);
  uint8_t& w = ctx.term.line_width[line - 1];
  bool was_double = w != 0;
  if ((width != 0) != was_double) plane_clear(ctx, line, 1, kColumns);
  uint8_t* p = cell_at(ctx, line, 1);
  if (width != 0 && !was_double) {
    for (int i = 39; i >= 0; --i) {
      p[(2 * i) * 2] = p[i * 2];
      p[(2 * i + 1) * 2] = ' ';
    }
    col = col * 2 - 1 > kColumns ? kColumns : col * 2 - 1;
  } else if (width == 0 && was_double) {
    for (int i = 0; i < 40; ++i) p[i * 2] = p[(2 * i) * 2];
    cursor_hide(ctx);
    clear_cells(ctx, line, 41, kColumns);
    if (ctx.term.cursor_visible) cursor_show(ctx);
    col = (col - 1) / 2 + 1;
  }
  w = width;
  set_cursor(ctx, line, col);
}

// The page has no snow to avoid; this is for the readers of video memory
// that work by offset.
uint8_t read_video_byte(const Context& ctx, int offset) {
  return offset >= 0 && offset < kVideoBytes ? ctx.plat.video()[offset] : 0;
}

void put_string(Context& ctx, const char* text, int fg, int bg) {
  int off = (ctx.plat.cursor_row() * kColumns + ctx.plat.cursor_col()) * 2;
  uint8_t attr = static_cast<uint8_t>(bg * 16 + fg);
  uint8_t* v = ctx.plat.video();
  for (; *text && off + 1 < kVideoBytes; ++text, off += 2) {
    v[off] = static_cast<uint8_t>(*text);
    v[off + 1] = attr;
  }
}

void beep(Context& ctx) {
  if (ctx.settings.bell_on) ctx.plat.beep();
}

}  // namespace orn
