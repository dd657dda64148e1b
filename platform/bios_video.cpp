/*
 * Changes character and attribute byte pairs directly in the caller's page. A scroll clips its
 * rectangle to the screen, moves the rows that stay and blanks the uncovered ones through
 * fill_row. Writing characters treats the page as one run of cells instead.
 */
#include "platform/bios_video.h"

#include <cstring>

#include "platform/platform.h"

namespace orn {

static void fill_row(uint8_t* row, int left, int right, uint8_t attr) {
  for (int c = left; c <= right; ++c) {
    row[c * 2] = ' ';
    row[c * 2 + 1] = attr;
  }
}

void bios_scroll(uint8_t* page, int top, int left, int bottom, int right, int lines,
                 uint8_t fill_attr, bool down) {
  if (top < 0) top = 0;
  if (left < 0) left = 0;
  if (bottom > kScreenRows - 1) bottom = kScreenRows - 1;
  if (right > kScreenCols - 1) right = kScreenCols - 1;
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  // Zero here means clear everything: with rows 5 to 9 the height is 5, so 5 lines clear the
  // rectangle and 4 keep one row.
  if (lines <= 0 || lines >= height) lines = 0;
  const int stride = kScreenCols * 2;
  const size_t width = static_cast<size_t>(right - left + 1) * 2;
  if (lines == 0) {
    for (int r = top; r <= bottom; ++r) fill_row(page + r * stride, left, right, fill_attr);
    return;
  }
  // Full-width rows lie end to end, so one overlapping move replaces the row-by-row copies.
  bool full = left == 0 && right == kScreenCols - 1;
  if (!down) {
    if (full) {
      std::memmove(page + top * stride, page + (top + lines) * stride,
                   static_cast<size_t>(height - lines) * stride);
    } else {
      // Copies from the top so each source row is read before it is overwritten; scrolling down
      // must start at the bottom.
      for (int r = top; r <= bottom - lines; ++r)
        std::memmove(page + r * stride + left * 2, page + (r + lines) * stride + left * 2, width);
    }
    for (int r = bottom - lines + 1; r <= bottom; ++r)
      fill_row(page + r * stride, left, right, fill_attr);
  } else {
    if (full) {
      std::memmove(page + (top + lines) * stride, page + top * stride,
                   static_cast<size_t>(height - lines) * stride);
    } else {
      for (int r = bottom; r >= top + lines; --r)
        std::memmove(page + r * stride + left * 2, page + (r - lines) * stride + left * 2, width);
    }
    for (int r = top; r < top + lines; ++r) fill_row(page + r * stride, left, right, fill_attr);
  }
}

void bios_write_chars(uint8_t* page, int row, int col, uint8_t ch, uint8_t attr, int count) {
  if (row < 0 || row >= kScreenRows || col < 0) return;
  int off = row * kScreenCols + col;
  // A run past the last column goes on in the next row and stops at the page's end.
  for (int i = 0; i < count && off < kScreenRows * kScreenCols; ++i, ++off) {
    page[off * 2] = ch;
    page[off * 2 + 1] = attr;
  }
}

}  // namespace orn
