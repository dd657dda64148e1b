#include "platform/bios_video.h"

#include <cstring>

#include "platform/platform.h"

namespace orn {

namespace {

void fill_row(uint8_t* row, int left, int right, uint8_t attr) {
  for (int c = left; c <= right; ++c) {
    row[c * 2] = ' ';
    row[c * 2 + 1] = attr;
  }
}

// Moves and blanks rows of a grid of `Cell`s `per_cell` wide, the page's
// bytes or the plane's cells alike.
template <typename Cell, int kPerCell, typename Blank>
void scroll_grid(Cell* grid, int top, int left, int bottom, int right, int lines, bool down,
                 Blank blank) {
  const int stride = kScreenCols * kPerCell;
  const size_t width = static_cast<size_t>(right - left + 1) * kPerCell * sizeof(Cell);
  const int height = bottom - top + 1;
  if (lines == 0) {
    for (int r = top; r <= bottom; ++r) blank(grid + r * stride, left, right);
    return;
  }
  bool full = left == 0 && right == kScreenCols - 1;
  auto row = [&](int r) { return grid + r * stride + left * kPerCell; };
  if (!down) {
    if (full) {
      std::memmove(grid + top * stride, grid + (top + lines) * stride,
                   static_cast<size_t>(height - lines) * stride * sizeof(Cell));
    } else {
      for (int r = top; r <= bottom - lines; ++r) std::memmove(row(r), row(r + lines), width);
    }
    for (int r = bottom - lines + 1; r <= bottom; ++r) blank(grid + r * stride, left, right);
  } else {
    if (full) {
      std::memmove(grid + (top + lines) * stride, grid + top * stride,
                   static_cast<size_t>(height - lines) * stride * sizeof(Cell));
    } else {
      for (int r = bottom; r >= top + lines; --r) std::memmove(row(r), row(r - lines), width);
    }
    for (int r = top; r < top + lines; ++r) blank(grid + r * stride, left, right);
  }
}

}  // namespace

void bios_scroll(uint8_t* page, int top, int left, int bottom, int right, int lines,
                 uint8_t fill_attr, bool down, PlaneCell* plane) {
  if (top < 0) top = 0;
  if (left < 0) left = 0;
  if (bottom > kScreenRows - 1) bottom = kScreenRows - 1;
  if (right > kScreenCols - 1) right = kScreenCols - 1;
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  if (lines <= 0 || lines >= height) lines = 0;
  scroll_grid<uint8_t, 2>(
      page, top, left, bottom, right, lines, down,
      [fill_attr](uint8_t* row, int l, int r) { fill_row(row, l, r, fill_attr); });
  if (plane)
    scroll_grid<PlaneCell, 1>(plane, top, left, bottom, right, lines, down,
                              [](PlaneCell* row, int l, int r) {
                                for (int c = l; c <= r; ++c) row[c] = PlaneCell{};
                              });
}

void bios_write_chars(uint8_t* page, int row, int col, uint8_t ch, uint8_t attr, int count) {
  if (row < 0 || row >= kScreenRows || col < 0) return;
  int off = row * kScreenCols + col;
  for (int i = 0; i < count && off < kScreenRows * kScreenCols; ++i, ++off) {
    page[off * 2] = ch;
    page[off * 2 + 1] = attr;
  }
}

}  // namespace orn
