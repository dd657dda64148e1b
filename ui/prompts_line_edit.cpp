// The line editor works on the caller's buffer in place: the field starts
// at the cursor, typing overwrites, and Enter cuts the text at the cursor
// once a key has been pressed; Enter as the first key, like Tab, keeps the
// text as shown, since that is what a pre-filled field offers.  The text on
// screen is never redrawn except by Backspace (the tail moves left) and
// Ctrl-U (the field is blanked).
#include "core/context.h"
#include "platform/ascii.h"
#include "ui/prompts.h"
#include "ui/screen.h"

namespace orn {

namespace {

bool printable(uint8_t c) { return c >= 0x20 && c <= 0x7E; }

struct Field {
  Context& ctx;
  uint8_t* buf;
  int n;         // capacity byte: the text lives in buf[2..n+1]
  int row, col;  // field start, 0-based BIOS cursor

  void cursor_to(int pos) { ctx.plat.bios_set_cursor(row, col + pos - 2); }
  void trim_trailing() {
    for (int i = n + 1; i >= 2 && buf[i] <= 0x20; --i) buf[i] = 0;
  }
  void backspace(int& pos);
  void erase_all(int& pos);
};

void Field::backspace(int& pos) {
  cursor_hide(ctx);
  --pos;
  for (int i = pos; i < n + 1; ++i) buf[i] = buf[i + 1];
  cursor_to(pos);
  bool ended = false;
  for (int i = pos; i <= n; ++i) {
    if (!ended && printable(buf[i])) {
      console_put(ctx, buf[i]);
    } else {
      ended = true;
      buf[i] = 0;
      console_put(ctx, ' ');
    }
  }
  buf[n + 1] = 0;
  cursor_to(pos);
  cursor_show(ctx);
}

void Field::erase_all(int& pos) {
  cursor_hide(ctx);
  cursor_to(2);
  for (int i = 0; i < n - 1; ++i) console_put(ctx, ' ');
  for (int i = 2; i <= n + 1; ++i) buf[i] = 0;
  pos = 2;
  cursor_to(pos);
  cursor_show(ctx);
}

}  // namespace

char* line_edit(Context& ctx, char* buffer) {
  uint8_t* buf = reinterpret_cast<uint8_t*>(buffer);
  Field f{ctx, buf, buf[0], ctx.plat.cursor_row(), ctx.plat.cursor_col()};
  f.trim_trailing();
  int pos = 2;
  for (bool touched = false;; touched = true) {
    KeyCode key = kbd_get_key(ctx);
    uint8_t c = key == 0 ? ascii::kEsc : static_cast<uint8_t>(key & 0xFF);
    if (c == ascii::kCr && touched) {  // Enter
      buf[pos] = 0;
      return buffer + 2;
    }
    if (c == ascii::kHt || c == ascii::kCr) {
      f.trim_trailing();
      return buffer + 2;
    }
    if (c == ascii::kEsc) return nullptr;
    if (c == ascii::kBs && pos > 2) {
      f.backspace(pos);
    } else if (c == key_char(keys::kCtrlU)) {
      f.erase_all(pos);
    } else if (printable(c) && pos < f.n + 1) {
      buf[pos++] = c;
      console_put(ctx, c);
    } else {
      console_put(ctx, ascii::kBel);
    }
  }
}

}  // namespace orn
