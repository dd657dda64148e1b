// The line editor works on the caller's text in place: the field starts
// at the cursor, typing overwrites, and Enter right after typing (or
// Backspace) cuts the text at the cursor, so a shorter name typed over a
// pre-filled one replaces it.  Only a key that changes the text or moves
// the cursor within it touches the field: Enter after nothing else, or
// after a move (Home, End, Left, Right), keeps the text as shown, as Tab
// does.  A text longer than the field scrolls, and an arrow on the box's
// edge (the cell left or right of the field) says there is more that way
// while the edit lasts.
// The text on screen is left as the caller drew it until a key changes
// what the field shows.
#include <string>

#include "core/context.h"
#include "platform/ascii.h"
#include "ui/prompts.h"
#include "ui/screen.h"

namespace orn {

namespace {

constexpr uint8_t kMoreLeft = 0x11, kMoreRight = 0x10;  // CP437 triangles

bool printable(uint8_t c) { return c >= 0x20 && c <= 0x7E; }

void trim_trailing(std::string& text) {
  while (!text.empty() && static_cast<uint8_t>(text.back()) <= 0x20) text.pop_back();
}

struct Field {
  Context& ctx;
  std::string& text;
  size_t limit;
  size_t width;
  int row, col;      // field start, 0-based BIOS cursor
  size_t pos = 0;    // the cursor's index in the text
  size_t first = 0;  // the text's index in the field's first column
  bool cut_at_cursor = false;
  uint8_t edge_left = 0, edge_right = 0;  // what the box had there

  bool scrolls() const { return limit > width; }
  uint8_t& cell(int c) { return ctx.plat.video()[(row * kScreenCols + c) * 2]; }
  bool has_edges() const { return col > 0 && col + static_cast<int>(width) < kScreenCols; }

  void place_cursor() { ctx.plat.bios_set_cursor(row, col + static_cast<int>(pos - first)); }
  // Keeps the cursor in the field; past its last column only when the
  // text is full and the cursor at its end, as a full fixed field shows it.
  void follow_cursor() {
    // No blank run at the right while text is hidden at the left.
    size_t span = text.size() + 1;
    if (span <= width)
      first = 0;
    else if (first > span - width)
      first = span - width;
    size_t last_col = pos == limit ? width : width - 1;
    if (pos < first) first = pos;
    if (pos - first > last_col) first = pos - last_col;
  }
  void draw_edges(bool editing = true) {
    if (!scrolls() || !has_edges()) return;
    cell(col - 1) = editing && first > 0 ? kMoreLeft : edge_left;
    cell(col + static_cast<int>(width)) =
        editing && first + width < text.size() ? kMoreRight : edge_right;
  }
  // Characters only, as console output writes them (the cells keep the
  // field's colours); a byte of the text is drawn, never acted on.
  void draw() {
    for (size_t i = 0; i < width && col + static_cast<int>(i) < kScreenCols; ++i)
      cell(col + static_cast<int>(i)) =
          first + i < text.size() ? static_cast<uint8_t>(text[first + i]) : ' ';
    draw_edges();
    place_cursor();
  }
  void moved() {
    follow_cursor();
    draw();
  }
  void beep() { console_put(ctx, ascii::kBel); }
  // The box as it was; the caller shows the text as it likes.
  bool done(bool ok) {
    draw_edges(false);
    return ok;
  }

  void type(uint8_t c);
  void backspace();
  void erase_all();
  void erase_at_cursor();
  void move_to(size_t to);
};

void Field::type(uint8_t c) {
  if (pos >= limit) return beep();
  if (pos < text.size())
    text[pos] = static_cast<char>(c);
  else
    text += static_cast<char>(c);
  ++pos;
  cut_at_cursor = true;
  moved();
}

void Field::backspace() {
  if (pos == 0) return beep();
  text.erase(--pos, 1);
  cut_at_cursor = true;
  moved();
}

void Field::erase_all() {
  text.clear();
  pos = first = 0;
  cut_at_cursor = true;
  moved();
}

void Field::erase_at_cursor() {
  if (pos >= text.size()) return beep();
  text.erase(pos, 1);
  moved();
}

void Field::move_to(size_t to) {
  if (to == pos) return beep();
  pos = to;
  cut_at_cursor = false;
  moved();
}

}  // namespace

bool line_edit(Context& ctx, std::string& text, size_t limit, int width) {
  if (text.size() > limit) text.resize(limit);
  trim_trailing(text);
  Field f{ctx,
          text,
          limit,
          static_cast<size_t>(width < 1 ? 1 : width),
          ctx.plat.cursor_row(),
          ctx.plat.cursor_col()};
  if (f.has_edges()) {
    f.edge_left = f.cell(f.col - 1);
    f.edge_right = f.cell(f.col + width);
  }
  f.draw_edges();
  for (;;) {
    KeyCode key = kbd_get_key(ctx);
    uint8_t c = key == 0 ? ascii::kEsc : key_char(key);
    if (c == ascii::kCr && f.cut_at_cursor) {  // Enter
      text.resize(f.pos);
      return f.done(true);
    }
    if (c == ascii::kHt || c == ascii::kCr) {
      trim_trailing(text);
      return f.done(true);
    }
    if (c == ascii::kEsc) return f.done(false);
    if (key == keys::kHome)
      f.move_to(0);
    else if (key == keys::kEnd)
      f.move_to(text.size());
    else if (key == keys::kLeft)
      f.move_to(f.pos > 0 ? f.pos - 1 : 0);
    else if (key == keys::kRight)
      f.move_to(f.pos < text.size() ? f.pos + 1 : f.pos);
    else if (key == keys::kDel)
      f.erase_at_cursor();
    else if (c == ascii::kBs)
      f.backspace();
    else if (c == key_char(keys::kCtrlU))
      f.erase_all();
    else if (printable(c))
      f.type(c);
    else
      f.beep();
  }
}

}  // namespace orn
