// Frames and block copies, the pieces windows are made of.  Frames are
// drawn with the character writers in `current_attr`; block copies move
// whole rectangles of cells between the page and a buffer, with the colour
// display blanked around them as a CGA needs to avoid snow.
#include <cstring>

#include "core/context.h"
#include "ui/screen.h"
#include "ui/window_state.h"
#include "ui/windows.h"

namespace orn {

namespace {

constexpr uint16_t kStatusPort = 0x3DA;
constexpr uint16_t kModePort = 0x3D8;
constexpr uint8_t kVerticalRetrace = 0x08;
// A page with no retrace signal must not hang the program.
constexpr int kRetracePolls = 65000;

struct FrameChars {
  uint8_t top_left, horizontal, top_right, vertical, bottom_right, bottom_left;
};

constexpr FrameChars kDouble{201, 205, 187, 186, 188, 200};
constexpr FrameChars kSingle{218, 196, 191, 179, 217, 192};

void draw_frame(Context& ctx, const FrameChars& f, int top, int left, int bottom, int right) {
  int width = right - left - 1;
  int height = bottom - top;
  set_screen_cursor(ctx, top, left);
  write_char(ctx, f.top_left);
  if (width > 0) write_hrun(ctx, f.horizontal, width);
  write_char(ctx, f.top_right);
  if (height > 0) {
    set_screen_cursor(ctx, top + 1, right);
    write_vrun(ctx, f.vertical, height);
    set_screen_cursor(ctx, bottom, right);
    write_char(ctx, f.bottom_right);
    set_screen_cursor(ctx, top + 1, left);
    write_vrun(ctx, f.vertical, height);
    set_screen_cursor(ctx, bottom, left);
    write_char(ctx, f.bottom_left);
  }
  set_screen_cursor(ctx, bottom, left + 1);
  if (width > 0) write_hrun(ctx, f.horizontal, width);
}

}  // namespace

void draw_double_frame(Context& ctx, int top, int left, int bottom, int right) {
  draw_frame(ctx, kDouble, top, left, bottom, right);
}

void draw_single_frame(Context& ctx, int top, int left, int bottom, int right) {
  draw_frame(ctx, kSingle, top, left, bottom, right);
}

void copy_rect(Context& ctx, int top, int left, int bottom, int right, uint8_t* buffer,
               int direction) {
  ctx.windows.mono_copies = ctx.plat.bios_mode() == 7 ? 1 : 0;
  uint8_t* page = ctx.plat.video();
  size_t row_bytes = static_cast<size_t>(right - left + 1) * 2;
  for (int r = top; r <= bottom; ++r, buffer += row_bytes) {
    uint8_t* cells = page + ((r - 1) * kScreenCols + left - 1) * 2;
    if (direction == 0)
      std::memcpy(buffer, cells, row_bytes);
    else
      std::memcpy(cells, buffer, row_bytes);
  }
}

void display_off(Context& ctx) {
  if (ctx.windows.mono_copies) return;
  for (int i = 0; i < kRetracePolls; ++i)
    if (ctx.plat.io_in(kStatusPort) & kVerticalRetrace) break;
  ctx.plat.io_out(kModePort, 0x21);
}

void display_on(Context& ctx) {
  if (ctx.windows.mono_copies) return;
  ctx.plat.io_out(kModePort, 0x29);
}

}  // namespace orn
