// The Function Keys editor: F1 to F5, then F6 to F10 in the same five
// boxes.  Esc ends it at once, keeping the keys already stored.
#include <cstdio>

#include "core/context.h"
#include "ui/screen.h"
#include "ui/settings.h"
#include "ui/settings_edit.h"
#include "ui/windows.h"

namespace orn {

namespace {

void show_page(Context& ctx, int first) {
  char label[8];
  for (int i = 0; i < 5; ++i) {
    std::snprintf(label, sizeof label, "F%d:", first + i + 1);
    show_field(ctx, page_row(i), 9, label, 4);
    show_field(ctx, page_row(i), 15, ctx.settings.function_keys[first + i], 40);
  }
}

// False on Esc.
bool edit_page(Context& ctx, int first) {
  show_page(ctx, first);
  for (int i = 0; i < 5; ++i) {
    char* key = ctx.settings.function_keys[first + i];
    if (!edit_field(ctx, page_row(i), 15, key, sizeof ctx.settings.function_keys[0], 40))
      return false;
    show_field(ctx, page_row(i), 15, key, 40);
  }
  return true;
}

}  // namespace

void function_keys_editor(Context& ctx) {
  set_colour(ctx, colour_display(ctx) ? 0 : 7, colour_display(ctx) ? 13 : 0);
  int w = win_open(ctx, 3, 7, 25, 59, 0);
  if (w < 0) return;
  write_text_at(ctx, 3, 8, "Function Keys");
  draw_page_boxes(ctx);
  if (edit_page(ctx, 0)) {
    pause_quarters(ctx, 1);
    if (edit_page(ctx, 5)) pause_quarters(ctx, 1);
  }
  win_close(ctx, w);
}

}  // namespace orn
