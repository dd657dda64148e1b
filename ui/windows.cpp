// The window stack.  A window's `saved` holds the cells beneath it while
// it is on the screen.  To reach a window below the top, the windows above
// are swapped off one by one from the top down (page and save area trade
// places, so each save area then holds the window's own image), and
// swapped back from the bottom up afterwards.  A window's record is taken
// only once its save area exists, so a failed open changes nothing.
#include "ui/windows.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/context.h"
#include "ui/display_state.h"
#include "ui/screen.h"
#include "ui/scroll_view.h"
#include "ui/window_state.h"

namespace orn {

namespace {

// The range test comes first, so -1 or an index past the table is turned down before the table is
// read.
bool is_open(const Context& ctx, int index) {
  return index >= 0 && index < kMaxWindows && ctx.windows.win[index].in_use;
}

// Undoes the sign extension: attribute 0xF0 is kept as -16 and comes back as 240.
uint8_t attr_byte(const Window& w) { return static_cast<uint8_t>(w.attr & 0xFF); }

// Both edges count, and a cell takes two bytes. Rows 3 to 25 and columns 7 to 59 make 23 * 53 * 2
// = 2438.
size_t save_size(int top, int left, int bottom, int right) {
  return static_cast<size_t>(bottom - top + 1) * static_cast<size_t>(right - left + 1) * 2;
}

size_t save_size(const Window& w) { return save_size(w.top, w.left, w.bottom, w.right); }

// The frame writers draw in current_attr, so it is lent the window's own attribute and then put
// back.
void redraw_frame(Context& ctx, int index, bool dbl) {
  const Window& w = ctx.windows.win[index];
  uint8_t keep = ctx.display.current_attr;
  ctx.display.current_attr = attr_byte(w);
  if (dbl)
    draw_double_frame(ctx, w.top, w.left, w.bottom, w.right);
  else
    draw_single_frame(ctx, w.top, w.left, w.bottom, w.right);
  ctx.display.current_attr = keep;
}

// A rectangle only two rows or two columns across is all frame; without the test the scroll would
// get its corners in reverse order.
void clear_inside(Context& ctx, int top, int left, int bottom, int right) {
  if (bottom - top >= 2 && right - left >= 2)
    scroll_region(ctx, top + 1, left + 1, bottom - 1, right - 1, 0, 0);
}

// Page and save area trade places.
void swap(Context& ctx, int index, uint8_t* scratch) {
  // The page must reach scratch before the saved cells overwrite it. A second swap undoes the
  // first, provided the page has not changed in between.
  Window& w = ctx.windows.win[index];
  copy_rect(ctx, w.top, w.left, w.bottom, w.right, scratch, 0);
  copy_rect(ctx, w.top, w.left, w.bottom, w.right, w.saved.get(), 1);
  std::memcpy(w.saved.get(), scratch, save_size(w));
}

// Swaps from the top window down to `stop`, not including it.
void peel_down_to(Context& ctx, int stop, uint8_t* scratch) {
  // Top down is the only order that works: a lower window is whole on the page only after those
  // covering it are gone, and its save area must receive that whole image.
  for (int i = ctx.windows.top_window; i >= 0 && i != stop; i = ctx.windows.win[i].below)
    swap(ctx, i, scratch);
}

// Swaps from `first` upward to the top window.
void put_back_from(Context& ctx, int first, uint8_t* scratch) {
  // The opposite order to peel_down_to, so each save area picks up the cells now beneath its
  // window. A `first` of -1 means nothing lay above, and the loop does nothing.
  for (int i = first; i >= 0; i = ctx.windows.win[i].above) swap(ctx, i, scratch);
}

// The cursor is kept relative to the frame, so 1, 1 is the first cell inside it.
void place_cursor(Context& ctx, const Window& w) {
  set_screen_cursor(ctx, w.top + w.cursor_row, w.left + w.cursor_col);
}

// Grows from the middle by one row and three columns a side, held at the final edges, until the
// four sides have arrived. Rows 3 to 25 and columns 7 to 59 start with a frame at rows 12 to 15,
// columns 29 to 36, and take eleven passes.
void explode(Context& ctx, int top, int left, int bottom, int right) {
  int ib = top + (bottom - top) / 2, it = ib - 1;
  int ir = left + (right - left) / 2, il = ir - 1;
  do {
    it = std::max(it - 1, top);
    ib = std::min(ib + 1, bottom);
    il = std::max(il - 3, left);
    ir = std::min(ir + 3, right);
    draw_double_frame(ctx, it, il, ib, ir);
    clear_inside(ctx, it, il, ib, ir);
  } while (!(it <= top && ib >= bottom && il <= left && ir >= right));
}

// The bytes are given back by the window's rectangle, so that must still be the one reserve was
// charged for. A record with no save area leaves the count alone.
void release(Context& ctx, Window& w) {
  if (w.saved) ctx.windows.save_bytes -= save_size(w);
  w.saved.reset();
  w.in_use = 0;
}

bool reserve(Context& ctx, Window& w, size_t n) {
  WindowState& ws = ctx.windows;
  // Written as a subtraction because save_bytes + n could wrap round: the default budget is the
  // largest size_t.
  if (n > ws.save_budget - ws.save_bytes) return false;
  // With nothrow a failed allocation gives null, which win_open turns into -1, and the byte count
  // has not moved yet.
  w.saved.reset(new (std::nothrow) uint8_t[n]);
  if (!w.saved) return false;
  ws.save_bytes += n;
  return true;
}

}  // namespace

int win_open(Context& ctx, int top, int left, int bottom, int right, int explode_it) {
  // A window is drawn on the live screen, so that is what must be shown.
  scroll_view_close(ctx);
  WindowState& ws = ctx.windows;
  uint8_t keep = ctx.display.current_attr;
  if (top < 1 || left < 1 || bottom > kScreenRows || right > kScreenCols || top >= bottom ||
      left >= right)
    return -1;
  // With no window open, the whole table is released and numbering starts again at 0.
  if (ws.open_count == 0)
    for (Window& w : ws.win) release(ctx, w);
  // The lowest free slot is taken, so an index says nothing about depth: with 0 and 2 open, the
  // new top window is 1.
  int index = 0;
  while (index < kMaxWindows && ws.win[index].in_use) ++index;
  if (index == kMaxWindows) return -1;
  Window& w = ws.win[index];
  if (!reserve(ctx, w, save_size(top, left, bottom, right))) return -1;
  w.in_use = 1;
  w.top = static_cast<int16_t>(top);
  w.left = static_cast<int16_t>(left);
  w.bottom = static_cast<int16_t>(bottom);
  w.right = static_cast<int16_t>(right);
  w.attr = static_cast<int8_t>(keep);
  w.cursor_row = w.cursor_col = 1;
  w.above = -1;
  w.below = static_cast<int16_t>(ws.top_window);
  if (ws.top_window >= 0) {
    // The old top loses its double frame before the new window is drawn; done later, this would
    // draw across the new window where the two overlap.
    redraw_frame(ctx, ws.top_window, false);
    ws.win[ws.top_window].above = static_cast<int16_t>(index);
  }
  display_off(ctx);
  // Must come before the new window's first drawing, or the save area would hold part of the
  // window itself.
  copy_rect(ctx, top, left, bottom, right, w.saved.get(), 0);
  display_on(ctx);
  ws.top_window = index;
  ++ws.open_count;
  if (explode_it)
    explode(ctx, top, left, bottom, right);
  else
    draw_double_frame(ctx, top, left, bottom, right);
  clear_inside(ctx, top, left, bottom, right);
  // Goes through win_select, which needs the window in use and already on top; that is why the
  // links and counts are set first.
  win_locate(ctx, index, 1, 1);
  ctx.display.current_attr = keep;
  return index;
}

// Works for a window at any depth. Those above it come off, its covered cells return to the page,
// it is unlinked, and the others go back on. The caller's current_attr is kept throughout.
int win_close(Context& ctx, int index) {
  WindowState& ws = ctx.windows;
  if (ws.open_count == 0 || !is_open(ctx, index)) return -1;
  uint8_t keep = ctx.display.current_attr;
  // One area serves the swaps in turn; the largest window, 25 rows by 80 columns, needs 4000
  // bytes.
  uint8_t scratch[kVideoBytes];
  Window& w = ws.win[index];
  // Done while the top window is still whole on the page, so its image is swapped out with a
  // single frame. Whichever window ends up on top gets the double frame below.
  redraw_frame(ctx, ws.top_window, false);
  display_off(ctx);
  peel_down_to(ctx, index, scratch);
  // A plain copy instead of a swap, as the closing window's own image is not needed again.
  copy_rect(ctx, w.top, w.left, w.bottom, w.right, w.saved.get(), 1);
  int above = w.above;
  if (above < 0) {
    ws.top_window = w.below;
  } else {
    ws.win[above].below = w.below;
  }
  if (w.below >= 0) ws.win[w.below].above = static_cast<int16_t>(above);
  --ws.open_count;
  release(ctx, w);
  w.above = w.below = -1;
  // The windows above save the page afresh here, now without the closed window beneath them.
  put_back_from(ctx, above, scratch);
  display_on(ctx);
  if (ws.top_window >= 0) {
    redraw_frame(ctx, ws.top_window, true);
    place_cursor(ctx, ws.win[ws.top_window]);
  } else {
    set_screen_cursor(ctx, 1, 1);
  }
  ctx.display.current_attr = keep;
  return 0;
}

// Brings a window to the top of the stack. With 0, 1, 2 from bottom to top, selecting 0 takes off
// 2, 1 and 0, puts back 1 and 2, then draws 0 last, giving 1, 2, 0.
int win_select(Context& ctx, int index) {
  WindowState& ws = ctx.windows;
  if (ws.open_count == 0 || !is_open(ctx, index)) return -1;
  // Already on top: success without redrawing or moving the cursor. Past this point the window has
  // another above it, so `above` can be used as an index without a test.
  if (ws.open_count == 1 || index == ws.top_window) return 0;
  uint8_t keep = ctx.display.current_attr;
  uint8_t scratch[kVideoBytes];
  Window& w = ws.win[index];
  int old_top = ws.top_window;
  display_off(ctx);
  peel_down_to(ctx, index, scratch);
  // The selected window comes off too, so the others go back over a page that does not show it.
  swap(ctx, index, scratch);
  int above = w.above;
  ws.win[above].below = w.below;
  if (w.below >= 0) ws.win[w.below].above = static_cast<int16_t>(above);
  put_back_from(ctx, above, scratch);
  // Before the swap below, so the selected window saves the old top with its single frame and
  // covers it where they overlap.
  redraw_frame(ctx, old_top, false);
  display_on(ctx);
  // Puts the window's image on the page and, in the same step, saves what now lies beneath it.
  swap(ctx, index, scratch);
  w.below = static_cast<int16_t>(old_top);
  w.above = -1;
  ws.win[old_top].above = static_cast<int16_t>(index);
  ws.top_window = index;
  redraw_frame(ctx, index, true);
  ctx.display.current_attr = keep;
  place_cursor(ctx, w);
  return 0;
}

// Row and col count from 1 inside the frame and are held within it; the held position is what gets
// remembered. In a window on rows 3 to 25, row 99 lands on screen row 24 and is kept as 21.
int win_locate(Context& ctx, int index, int row, int col) {
  if (win_select(ctx, index) < 0) return -1;
  Window& w = ctx.windows.win[index];
  int r = std::clamp(w.top + row, w.top + 1, w.bottom - 1);
  int c = std::clamp(w.left + col, w.left + 1, w.right - 1);
  set_screen_cursor(ctx, r, c);
  w.cursor_row = static_cast<int16_t>(r - w.top);
  w.cursor_col = static_cast<int16_t>(c - w.left);
  return 0;
}

// Selects the window first, since the scroll works on the live page and would otherwise move cells
// of a window above. Freed lines take the window's attribute, not the caller's.
int win_scroll(Context& ctx, int index, int lines, int direction) {
  uint8_t keep = ctx.display.current_attr;
  if (win_select(ctx, index) < 0) return -1;
  const Window& w = ctx.windows.win[index];
  ctx.display.current_attr = attr_byte(w);
  if (w.bottom - w.top >= 2 && w.right - w.left >= 2)
    scroll_region(ctx, w.top + 1, w.left + 1, w.bottom - 1, w.right - 1, lines, direction);
  ctx.display.current_attr = keep;
  return 0;
}

int win_clear(Context& ctx, int index) {
  // A scroll by 0 lines blanks the whole inside.
  if (win_scroll(ctx, index, 0, 0) < 0) return -1;
  return win_locate(ctx, index, 1, 1);
}

// Changes only the record: the new attribute shows when the frame is next redrawn or the inside
// scrolled or cleared. Foreground 0 on background 3 gives 0x30.
int win_set_colour(Context& ctx, int index, int fg, int bg) {
  if (!is_open(ctx, index)) return -1;
  ctx.windows.win[index].attr = static_cast<int8_t>(static_cast<uint8_t>(bg * 16 + fg));
  return 0;
}

}  // namespace orn
