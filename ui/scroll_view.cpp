/*
 * Draws a window onto history and live screen over the display and moves it by key. Lines carry
 * running numbers: those below fed() come from the ring and the live rows follow on from fed(), so
 * the one number `top` says where the view stands and holds on to the same text as lines scroll
 * off. A key goes to finding_key or view_key, which change the ScrollView state; compose then
 * clamps that state, builds the page and shows it. scroll_view_start has to run first, as it
 * resets the state the others work on.
 */
#include "ui/scroll_view.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "core/context.h"
#include "platform/ascii.h"
#include "terminal/screen.h"
#include "terminal/scrollback.h"
#include "terminal/terminal_state.h"
#include "ui/display_state.h"
#include "ui/status_line.h"

namespace orn {

namespace {

constexpr int kRows = kLines;  // history rows under row 1
// With 40 characters typed the prompt takes 15 + 40 + 1 = 56 columns, which still leaves room for
// the 23-column hint in the 80 of row 1.
constexpr size_t kMostTyped = 40;

ScrollView& view(Context& ctx) { return ctx.display.scroll_view; }

// Line n of history and live screen together.
const uint8_t* line_at(Context& ctx, uint64_t n) {
  Scrollback& ring = ctx.term.scrollback;
  if (n < ring.fed()) return ring.line(n);
  // Number fed() is live row 1, hence the + 1. n has to stay below fed() + kRows, which holds
  // because keep_in_range lets top go no further than fed().
  return cell_at(ctx, static_cast<int>(n - ring.fed()) + 1, 1);
}

// Its code-point plane (80 cells), or null.
const PlaneCell* plane_line_at(Context& ctx, uint64_t n) {
  Scrollback& ring = ctx.term.scrollback;
  if (n < ring.fed()) return ring.plane_line(n);
  return ctx.plat.plane_used() ? plane_at(ctx, static_cast<int>(n - ring.fed()) + 1, 1) : nullptr;
}

void keep_in_range(Context& ctx) {
  ScrollView& v = view(ctx);
  Scrollback& ring = scrollback(ctx);
  // A view at the live end follows fed() as it grows; one scrolled up keeps its number until the
  // ring drops that line, then rides on the oldest.
  if (v.at_live || v.top > ring.fed()) v.top = ring.fed();
  if (v.top < ring.oldest()) v.top = ring.oldest();
  v.at_live = v.top == ring.fed();
}

void move_to(Context& ctx, uint64_t top) {
  ScrollView& v = view(ctx);
  v.top = top;
  // Cleared first, or keep_in_range would pull top back to fed(); it sets the flag again if the
  // move ended there.
  v.at_live = false;
  keep_in_range(ctx);
}

void move_by(Context& ctx, long lines) {
  ScrollView& v = view(ctx);
  uint64_t top = v.top;
  // top is unsigned, so a step past zero is caught here: from 5, -1 gives 4, while -10 gives 0,
  // which move_to raises to the oldest line.
  if (lines < 0)
    top = top > static_cast<uint64_t>(-lines) ? top + lines : 0;
  else
    top += static_cast<uint64_t>(lines);
  move_to(ctx, top);
}

// Where in the line's 80 characters `text` starts, any case; -1 if not.
int find_in(const uint8_t* cells, const std::string& text) {
  int n = static_cast<int>(text.size());
  for (int col = 0; col + n <= kColumns; ++col) {
    int i = 0;
    while (i < n &&
           std::tolower(cells[(col + i) * 2]) == std::tolower(static_cast<unsigned char>(text[i])))
      ++i;
    if (i == n) return col;
  }
  return -1;
}

// From the line before the last one found while it is in sight, else from
// the bottom row, up to the oldest line.
void find_earlier(Context& ctx) {
  ScrollView& v = view(ctx);
  Scrollback& ring = scrollback(ctx);
  bool in_sight = v.marked && v.mark >= v.top && v.mark < v.top + kRows;
  uint64_t from = in_sight ? v.mark : v.top + kRows;
  v.not_found = true;
  // The test reads n before the decrement, so `from` itself is left out and the oldest line is
  // still searched: with from 5 and oldest 3 it looks at 4, then 3.
  for (uint64_t n = from; n-- > ring.oldest();) {
    int col = find_in(line_at(ctx, n), v.sought);
    if (col < 0) continue;
    v.not_found = false;
    v.marked = true;
    v.mark = n;
    v.mark_col = col;
    if (n < v.top || n >= v.top + kRows) move_to(ctx, n > kRows / 2 ? n - kRows / 2 : 0);
    return;
  }
  if (ctx.settings.bell_on) ctx.plat.beep();
}

// Exchanges the foreground and background colours and leaves the blink and intensity bits (0x88)
// where they are: 0x1E becomes 0x69.
uint8_t swapped(uint8_t a) {
  return static_cast<uint8_t>((a & 0x88) | (a & 0x07) << 4 | (a & 0x70) >> 4);
}

std::string where_text(Context& ctx) {
  const ScrollView& v = view(ctx);
  const Scrollback& ring = ctx.term.scrollback;
  if (v.finding) return " Find earlier: " + v.typed + "_";
  std::string text = " Scrollback: ";
  if (v.not_found) text = " Not found: " + v.sought + " - Scrollback: ";
  uint64_t first = v.top - ring.oldest() + 1;
  uint64_t total = static_cast<uint64_t>(ring.count()) + kRows;
  if (v.at_live) return text + "live screen, " + std::to_string(ring.count()) + " lines above";
  return text + "lines " + std::to_string(first) + "-" + std::to_string(first + kRows - 1) +
         " of " + std::to_string(total);
}

void draw_row_one(Context& ctx) {
  const ScrollView& v = view(ctx);
  std::string text = where_text(ctx);
  const char* hint =
      v.finding ? "Enter finds, Esc stops " : "PgUp PgDn \x18\x19 Home End /:find Esc ";
  size_t room = kColumns - std::strlen(hint);
  // A text longer than the room beside the hint drops the hint whole, and the last resize cuts the
  // text at the row's end.
  text.resize(std::max(text.size(), room), ' ');
  if (text.size() == room) text += hint;
  text.resize(kColumns, ' ');
  int fg, bg;
  status_colours(ctx, fg, bg);
  uint8_t attr = static_cast<uint8_t>(bg * 16 + fg);
  uint8_t* row = view(ctx).page;
  for (int c = 0; c < kColumns; ++c) {
    row[c * 2] = static_cast<uint8_t>(text[static_cast<size_t>(c)]);
    row[c * 2 + 1] = attr;
  }
}

void compose(Context& ctx) {
  ScrollView& v = view(ctx);
  keep_in_range(ctx);
  for (int r = 0; r < kRows; ++r) {
    uint8_t* dst = v.page + (r + 1) * Scrollback::kLineBytes;
    PlaneCell* plane = v.plane + (r + 1) * kColumns;
    uint64_t n = v.top + static_cast<uint64_t>(r);
    std::memcpy(dst, line_at(ctx, n), Scrollback::kLineBytes);
    const PlaneCell* from = plane_line_at(ctx, n);
    if (from)
      std::copy(from, from + kColumns, plane);
    else
      std::fill(plane, plane + kColumns, PlaneCell{});
    if (!v.marked || v.mark != n) continue;
    int end = std::min<int>(kColumns, v.mark_col + static_cast<int>(v.sought.size()));
    for (int c = v.mark_col; c < end; ++c) {
      dst[c * 2 + 1] = swapped(dst[c * 2 + 1]);
      plane[c].attr = swapped(plane[c].attr);
    }
  }
  draw_row_one(ctx);
  v.drawn_fed = ctx.term.scrollback.fed();
  ctx.plat.show_page(v.page, v.plane);
}

bool typed_char(KeyCode key) {
  uint8_t c = key_char(key);
  // Extended keys such as the arrows can come with 0xE0 as their character; without this test they
  // would be typed into the search text.
  return c >= 0x20 && c != ascii::kDel && c != 0xE0;
}

// Row 1 takes the text; Enter looks for it, Esc gives up.  Other keys
// end the typing and act as in the view.
bool finding_key(Context& ctx, KeyCode key) {
  ScrollView& v = view(ctx);
  if (typed_char(key)) {
    if (v.typed.size() < kMostTyped) v.typed += static_cast<char>(key_char(key));
  } else if (key == keys::kBackspace) {
    if (!v.typed.empty()) v.typed.pop_back();
  } else if (key == keys::kEnter || key == keys::kKeypadEnter) {
    v.finding = false;
    if (!v.typed.empty()) {
      v.sought = v.typed;
      v.marked = false;
      find_earlier(ctx);
    }
  } else {
    v.finding = false;
    // Esc ends only the typing and the view stays; false hands any other key on to view_key.
    return key == keys::kEsc;
  }
  return true;
}

// A key of the view's own; false for any other.
bool view_key(Context& ctx, KeyCode key) {
  ScrollView& v = view(ctx);
  switch (key) {
    case keys::kShiftPgUp:
    case keys::kPgUp:
      move_by(ctx, -kRows);
      return true;
    case keys::kShiftPgDn:
    case keys::kPgDn:
      move_by(ctx, kRows);
      return true;
    case keys::kUp:
      move_by(ctx, -1);
      return true;
    case keys::kDown:
      move_by(ctx, 1);
      return true;
    case keys::kHome:
      move_to(ctx, 0);
      return true;
    case keys::kEnd:
      v.at_live = true;
      return true;
    default:
      break;
  }
  if (key_char(key) == '/') {
    v.finding = true;
    v.typed.clear();
    return true;
  }
  if (key_char(key) == 'n' && !v.sought.empty()) {
    find_earlier(ctx);
    return true;
  }
  return false;
}

}  // namespace

bool scroll_view_open(const Context& ctx) { return ctx.display.scroll_view.open; }

bool scroll_view_start(Context& ctx) {
  if (scrollback(ctx).capacity() == 0) return false;
  ScrollView& v = view(ctx);
  v = ScrollView{};
  v.open = true;
  v.at_live = true;
  // Puts top at fed(), where the page up below has to start; the reset left it at 0.
  keep_in_range(ctx);
  move_by(ctx, -kRows);
  compose(ctx);
  return true;
}

bool scroll_view_key(Context& ctx, KeyCode key) {
  ScrollView& v = view(ctx);
  v.not_found = false;
  bool taken = (v.finding && finding_key(ctx, key)) || view_key(ctx, key);
  if (!taken) {
    scroll_view_close(ctx);
    return key == keys::kEsc;
  }
  compose(ctx);
  return true;
}

void scroll_view_update(Context& ctx, bool idle) {
  ScrollView& v = view(ctx);
  // Bytes that change live rows without scrolling wait for an idle call; until a line scrolls off,
  // the other calls compose nothing.
  if (!v.open || (!idle && v.drawn_fed == ctx.term.scrollback.fed())) return;
  compose(ctx);
}

void scroll_view_close(Context& ctx) {
  ScrollView& v = view(ctx);
  if (!v.open) return;
  v.open = false;
  v.finding = false;
  ctx.plat.show_page(nullptr);
}

}  // namespace orn
