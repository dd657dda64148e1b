/*
 * Wraps line_edit for settings text: it places and shows the cursor for the edit, hides it after,
 * and edits fixed fields through a string copy so that Esc leaves them unchanged.
 */
#include "ui/settings_edit.h"

#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "core/context.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace orn {

bool edit_text(Context& ctx, int row, int col, std::string& text, size_t limit, int width) {
  set_screen_cursor(ctx, row, col);
  cursor_show(ctx);
  bool ok = line_edit(ctx, text, limit, width);
  cursor_hide(ctx);
  return ok;
}

bool edit_field(Context& ctx, int row, int col, char* field, size_t cap, int limit, int width) {
  // strnlen stops at cap, so a field filled to its last byte without a terminator is read no
  // further.
  std::string text(field, strnlen(field, cap));
  if (!edit_text(ctx, row, col, text, static_cast<size_t>(limit), width > 0 ? width : limit))
    return false;
  set_text(field, cap, text.c_str());
  return true;
}

void show_field(Context& ctx, int row, int col, const char* text, int width) {
  char line[80];
  // The width pads and the precision cuts, so a shorter text covers a longer old one.
  std::snprintf(line, sizeof line, "%-*.*s", width, width, text);
  write_text_at(ctx, row, col, line);
}

void draw_page_boxes(Context& ctx) {
  for (int i = 0; i < 5; ++i) draw_single_frame(ctx, 5 + 4 * i, 14, 7 + 4 * i, 55);
}

}  // namespace orn
