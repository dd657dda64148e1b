// The window table: a fixed array of records, the open windows linked into
// a stack through `below` and `above`, each holding the screen cells it
// covers.  One program-wide record, owned by the window toolkit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace orn {

constexpr int kMaxWindows = 255;

struct Window {
  int16_t in_use = 0;
  int16_t top = 0, left = 0, bottom = 0, right = 0;
  int16_t below = -1;
  int16_t above = -1;
  // Sign-extended attribute byte; its low 8 bits are the attribute.
  int16_t attr = 0;
  int16_t cursor_row = 1, cursor_col = 1;
  // The covered cells, character then attribute, row by row.
  std::unique_ptr<uint8_t[]> saved;
};

struct WindowState {
  Window win[kMaxWindows];
  int open_count = 0;
  int top_window = -1;
  // Cleared by the block copies on a colour page: they blank the display
  // around each copy to avoid snow.
  uint8_t mono_copies = 1;
  // Bytes all save areas together may take, as the memory a PC has left;
  // a tight budget shows the short-memory failure of an open.
  size_t save_budget = static_cast<size_t>(-1);
  size_t save_bytes = 0;
};

}  // namespace orn
