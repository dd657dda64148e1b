// The selection window: up to 20 names in two columns of ten, lettered A
// to T.  A letter picks its entry at once; Up and Down wrap.
#include <string>

#include "config/config_load.h"
#include "config/config_state.h"
#include "core/context.h"
#include "ui/display_state.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace orn {

namespace {

constexpr int kTop = 4, kLeft = 15, kBottom = 17, kRight = 47, kDivider = 31;
constexpr int kNameWidth = 12;

uint8_t window_attr(const Context& ctx) { return colour_display(ctx) ? 0xA0 : 0x70; }

void put(Context& ctx, int row, int col, const std::string& text, uint8_t attr) {
  ctx.display.current_attr = attr;
  write_text_at(ctx, row, col, text.c_str());
}

// Control characters in a name would upset the screen; the fill is blank.
std::string shown_name(const std::string& name) {
  std::string s = name.substr(0, kNameWidth);
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  s.resize(kNameWidth, ' ');
  return s;
}

void draw_entry(Context& ctx, int i, bool current) {
  uint8_t attr = window_attr(ctx);
  // Swapping the two halves exchanges text and background: A0h becomes 0Ah, 70h becomes 07h.
  if (current) attr = static_cast<uint8_t>((attr >> 4) | ((attr & 0x0F) << 4));
  // Ten rows to a column: entry 13 is N, at row 10, column 32. Its 3-character label and
  // 12-character name fill columns 32 to 46, just inside the border at 47.
  int row = 7 + i % 10, col = i < 10 ? 16 : 32;
  std::string label = std::string(1, static_cast<char>('A' + i)) + ". ";
  put(ctx, row, col, label + shown_name(ctx.config.files[i]), attr);
}

void draw_frame(Context& ctx) {
  uint8_t attr = window_attr(ctx);
  put(ctx, 5, 20, "ORN Configuration Files", attr);
  std::string junction = "\xC7" + std::string(kRight - kLeft - 1, '\xC4') + "\xB6";
  put(ctx, 6, kLeft, junction, attr);
  put(ctx, 6, kDivider, "\xC2", attr);
  for (int r = 7; r <= 16; ++r) put(ctx, r, kDivider, "\xB3", attr);
  put(ctx, kBottom, kDivider, "\xCF", attr);
}

}  // namespace

// Runs until chosen leaves -2: -1 stands for Esc or no window, otherwise it is an index into
// ctx.config.files. The list must not be empty, because the arrows take % n; choose_file calls
// this only with two names or more.
int select_configuration(Context& ctx) {
  int n = static_cast<int>(ctx.config.files.size());
  // A twenty-first entry would land on row 7, column 32, over entry K.
  if (n > 20) n = 20;
  ctx.display.current_attr = window_attr(ctx);
  int w = win_open(ctx, kTop, kLeft, kBottom, kRight, 0);
  if (w < 0) return -1;
  draw_frame(ctx);
  for (int i = 0; i < n; ++i) draw_entry(ctx, i, i == 0);
  int current = 0, chosen = -2;
  auto move_to = [&](int i) {
    // The old entry is redrawn first, so a letter naming the current entry still leaves it
    // highlighted.
    draw_entry(ctx, current, false);
    current = i;
    draw_entry(ctx, current, true);
  };
  while (chosen == -2) {
    KeyCode k = kbd_get_key(ctx);
    // Key 0 counts as Esc, so it ends the loop.
    uint8_t scan = k == 0 ? key_scan(keys::kEsc) : key_scan(k);
    uint8_t ch = key_char(k);
    if (ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 0x20);
    if (scan == key_scan(keys::kEsc)) {
      chosen = -1;
    } else if (scan == key_scan(keys::kEnter)) {
      chosen = current;
    } else if (scan == key_scan(keys::kDown)) {
      move_to((current + 1) % n);
    } else if (scan == key_scan(keys::kUp)) {
      // Adding n - 1 avoids a negative index: with 5 names, Up from 0 gives 4.
      move_to((current + n - 1) % n);
    } else if (ch >= 'A' && ch < 'A' + n) {
      // The highlight moves and stays a moment before the window closes, so the user sees what the
      // letter picked.
      move_to(ch - 'A');
      pause_quarters(ctx, 3);
      chosen = current;
    }
  }
  win_close(ctx, w);
  return chosen;
}

}  // namespace orn
