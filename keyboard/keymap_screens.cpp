// The keyboard map runs in one full-screen window, which keeps the
// terminal screen beneath it; the pages are redrawn into the cleared
// window, the title and footer sit on its frame.
#include "keyboard/keymap_screens.h"

#include "core/context.h"
#include "platform/ascii.h"
#include "terminal/terminal.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace orn {

namespace {

// Each title is 29 characters long, the shorter ones filled up with the frame's double line
// (\xCD), so that a new title covers the whole of the one before it.
constexpr const char* kTitles[kKeymapPages] = {
    "\xB5 Keyboard Map: NumLock OFF \xC6",
    "\xB5 EDT Keyboard, NumLock ON \xC6\xCD",
    "\xB5 ORN's Own Keys \xC6\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD",
};
constexpr char kFooter[] = "\xB5 <SP> For Next Screen \xB3 <ESC> To Exit \xC6";

void text_at(Context& ctx, int row, int col, const char* text, int fg, int bg) {
  set_screen_cursor(ctx, row, col);
  put_string(ctx, text, fg, bg);
}

void draw_page(Context& ctx, int page, int fg, int bg) {
  text_at(ctx, 1, 6, kTitles[page], fg, bg);
  // Pages 0 and 1 are pictures, the last is the key list; either way 21 lines go to rows 3 to 23.
  std::array<std::string, kKeymapLines> lines =
      page < kKeymapPages - 1 ? keymap_picture(page) : own_keys_page();
  for (int i = 0; i < kKeymapLines; ++i) text_at(ctx, 3 + i, 7, lines[i].c_str(), fg, bg);
}

}  // namespace

void show_keyboard_map(Context& ctx) {
  int fg = 0, bg = colour_display(ctx) ? 3 : 7;
  // Read before anything is drawn, because drawing moves the cursor; it is put back once the
  // window has closed.
  int row = ctx.plat.cursor_row(), col = ctx.plat.cursor_col();
  cursor_hide(ctx);
  set_colour(ctx, fg, bg);
  int w = win_open(ctx, 1, 1, 25, 80, 0);
  win_clear(ctx, w);
  text_at(ctx, 25, 6, kFooter, fg, bg);
  pause_quarters(ctx, 2);
  int page = 0;
  draw_page(ctx, page, fg, bg);
  for (;;) {
    KeyCode k = kbd_get_key(ctx);
    uint8_t c = static_cast<uint8_t>(k & 0xFF);
    // A key code of 0 leaves the map as Esc does, so a read that yields no key cannot keep the
    // loop spinning.
    if (k == 0 || c == ascii::kEsc) break;
    if (c != ascii::kSpace) continue;
    pause_quarters(ctx, 1);
    win_clear(ctx, w);
    pause_quarters(ctx, 1);
    // Runs 0, 1, 2 and then 0 again.
    page = (page + 1) % kKeymapPages;
    draw_page(ctx, page, fg, bg);
  }
  pause_quarters(ctx, 1);
  win_clear(ctx, w);
  pause_quarters(ctx, 1);
  win_close(ctx, w);
  pause_quarters(ctx, 1);
  ctx.plat.bios_set_cursor(row, col);
}

}  // namespace orn
