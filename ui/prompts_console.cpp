// Console output as the prompts use it: the character lands in the cell
// under the BIOS cursor and keeps that cell's attribute.
#include "core/context.h"
#include "ui/prompts.h"

namespace orn {

void console_put(Context& ctx, uint8_t c) {
  Platform& p = ctx.plat;
  if (c == 7) {
    p.beep();
    return;
  }
  int r = p.cursor_row(), col = p.cursor_col();
  p.video()[(r * kScreenCols + col) * 2] = c;
  if (col < kScreenCols - 1)
    p.bios_set_cursor(r, col + 1);
  else if (r < kScreenRows - 1)
    p.bios_set_cursor(r + 1, 0);
}

void console_write(Context& ctx, const char* text) {
  for (; *text; ++text) console_put(ctx, static_cast<uint8_t>(*text));
}

}  // namespace orn
