/*
 * Edits a fixed-size text field through a scratch buffer laid out for line_edit, so the field
 * changes only when the edit is accepted, and draws the fields and boxes of a page.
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

namespace {

constexpr int kMaxLimit = 63;

}  // namespace

bool edit_field(Context& ctx, int row, int col, char* field, size_t cap, int limit) {
  if (limit > kMaxLimit) limit = kMaxLimit;
  // line_edit's buffer: capacity byte, its own byte, the text and its NUL.
  char buf[kMaxLimit + 4] = {};
  buf[0] = static_cast<char>(limit + 1);
  // The zeroed buffer ends the text even when strncpy copies all limit characters.
  std::strncpy(buf + 2, field, static_cast<size_t>(limit));
  set_screen_cursor(ctx, row, col);
  cursor_show(ctx);
  char* text = line_edit(ctx, buf);
  cursor_hide(ctx);
  if (!text) return false;
  set_text(field, cap, text);
  return true;
}

void show_field(Context& ctx, int row, int col, const char* text, int width) {
  char line[80];
  // Pads and cuts to width, so a shorter text wipes a longer one.
  std::snprintf(line, sizeof line, "%-*.*s", width, width, text);
  write_text_at(ctx, row, col, line);
}

void draw_page_boxes(Context& ctx) {
  for (int i = 0; i < 5; ++i) draw_single_frame(ctx, 5 + 4 * i, 14, 7 + 4 * i, 55);
}

}  // namespace orn
