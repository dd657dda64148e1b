// The question box and the message box: each opens one exploding window,
// reads one key and closes it again, leaving colours and cursor as found.
#include "ui/prompts.h"

#include <cstring>
#include <string>

#include "core/context.h"
#include "terminal/terminal.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace orn {

namespace {

// The box's right edge is 15 columns past the text width; the screen ends
// at column 80, so longer texts are cut to what the box can show.
constexpr int kMinBoxWidth = 30;
constexpr int kMaxBoxWidth = 65;
constexpr int kMaxBoxText = kMaxBoxWidth + 5;

uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

}  // namespace

uint8_t ask_yes_no(Context& ctx, const char* question) {
  int row = ctx.plat.cursor_row(), col = ctx.plat.cursor_col();
  if (colour_display(ctx))
    set_colour(ctx, 15, 4);
  else
    set_colour(ctx, ctx.settings.back_colour, ctx.settings.fore_colour);
  int w = win_open(ctx, 7, 7, 11, 45, 1);
  win_locate(ctx, w, 2, 4);
  console_write(ctx, (std::string(question) + "? ").c_str());
  cursor_show(ctx);
  ctx.key_code = kbd_get_key(ctx);
  cursor_hide(ctx);
  ctx.key_code &= 0x00FF;
  uint8_t answer = upper(static_cast<uint8_t>(ctx.key_code));
  // Enter or Esc would leave the glyph of its code (a note, an arrow).
  if (answer >= 0x20) console_put(ctx, answer);
  pause_quarters(ctx, 2);
  win_close(ctx, w);
  set_colour(ctx, 7, 0);
  ctx.plat.bios_set_cursor(row, col);
  return answer;
}

void message_box(Context& ctx, const char* text) {
  std::string shown(text, strnlen(text, kMaxBoxText));
  int width = static_cast<int>(shown.size());
  width = width < kMinBoxWidth ? kMinBoxWidth : width > kMaxBoxWidth ? kMaxBoxWidth : width;
  int fg = colour_display(ctx) ? 15 : 0, bg = colour_display(ctx) ? 4 : 7;
  int line, col;
  get_cursor(ctx, line, col);
  bool was_visible = !ctx.plat.cursor_hidden();
  if (was_visible) cursor_hide(ctx);
  // Keys typed before the box appeared must not answer it.
  ctx.plat.poll();
  while (kbd_key_ready(ctx)) kbd_get_key(ctx);
  set_colour(ctx, fg, bg);
  int w = win_open(ctx, 5, 5, 11, width + 15, 1);
  win_set_colour(ctx, w, fg, bg);
  win_locate(ctx, w, 2, 5);
  console_write(ctx, (shown + "\a").c_str());
  win_locate(ctx, w, 4, 5);
  console_write(ctx, "Press any key to continue... ");
  cursor_show(ctx);
  kbd_get_key(ctx);
  cursor_hide(ctx);
  pause_quarters(ctx, 1);
  win_close(ctx, w);
  set_colour(ctx, ctx.settings.fore_colour, ctx.settings.back_colour);
  set_cursor(ctx, line, col);
  if (was_visible) cursor_show(ctx);
}

}  // namespace orn
