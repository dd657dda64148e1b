// What the display set-up found and the drawing colour of the primitives.
#pragma once

#include <cstdint>

#include "ui/hex_view_state.h"
#include "ui/scroll_view_state.h"

namespace orn {

enum DisplayClass : uint8_t { kMDA = 0, kCGA = 1, kEGA = 2, kMCGA = 3, kVGA = 4 };

struct DisplayState {
  uint8_t display_class = kVGA;
  uint16_t video_seg = 0xB800;
  uint8_t video_mode = 3;
  uint8_t direct_video = 1;
  uint8_t true_underline = 1;
  uint8_t underline_row_set = 0;
  uint8_t current_attr = 0x07;
  ScrollView scroll_view;
  HexView hex_view;
};

}  // namespace orn
