#include "ui/hex_view.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/context.h"
#include "serial/comm.h"
#include "serial/serial_state.h"
#include "ui/display_state.h"
#include "ui/screen.h"
#include "ui/status_line.h"

namespace orn {

namespace {

constexpr int kRows = 24;  // screen rows 2..25
constexpr int kPerRow = 16;
constexpr int kHexCol = 10;   // the first byte's two digits
constexpr int kTextCol = 60;  // the bar before the printable column

HexView& view(Context& ctx) { return ctx.display.hex_view; }

void keep(void* arg, const uint8_t* data, size_t n) {
  HexView& v = view(*static_cast<Context*>(arg));
  if (n > HexView::kKept) {
    v.fed += n - HexView::kKept;
    data += n - HexView::kKept;
    n = HexView::kKept;
  }
  while (n) {
    size_t at = static_cast<size_t>(v.fed % HexView::kKept);
    size_t take = std::min(n, HexView::kKept - at);
    std::memcpy(v.kept + at, data, take);
    v.fed += take;
    data += take;
    n -= take;
  }
}

uint64_t oldest(const HexView& v) { return v.fed > HexView::kKept ? v.fed - HexView::kKept : 0; }
uint64_t live_top(const HexView& v) {
  uint64_t last = v.fed ? (v.fed - 1) / kPerRow : 0;
  return last >= kRows ? last - (kRows - 1) : 0;
}

void keep_in_range(HexView& v) {
  uint64_t low = oldest(v) / kPerRow, high = live_top(v);
  if (v.at_live || v.top_row > high) v.top_row = high;
  if (v.top_row < low) v.top_row = low;
  v.at_live = v.top_row == high;
}

struct Attrs {
  uint8_t offset, hex, text;
};

Attrs attrs(const Context& ctx) {
  if (colour_display(ctx)) return {0x03, 0x07, 0x0F};
  return {0x07, 0x07, 0x0F};
}

void put(uint8_t* row, int col, char c, uint8_t attr) {
  row[col * 2] = static_cast<uint8_t>(c);
  row[col * 2 + 1] = attr;
}

void put_hex(uint8_t* row, int col, uint64_t value, int digits, uint8_t attr) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int i = digits - 1; i >= 0; --i, value >>= 4) put(row, col + i, kDigits[value & 15], attr);
}

// One row of 16 bytes; bytes no longer kept, or not yet come, are blank.
void draw_row(const HexView& v, uint64_t n, uint8_t* row, Attrs a) {
  for (int c = 0; c < kScreenCols; ++c) put(row, c, ' ', a.hex);
  uint64_t first = n * kPerRow;
  if (first >= v.fed) return;
  put_hex(row, 0, first, 8, a.offset);
  put(row, kTextCol, '|', a.offset);
  put(row, kTextCol + kPerRow + 1, '|', a.offset);
  for (int i = 0; i < kPerRow; ++i) {
    uint64_t at = first + static_cast<uint64_t>(i);
    if (at < oldest(v) || at >= v.fed) continue;
    uint8_t b = v.kept[at % HexView::kKept];
    put_hex(row, kHexCol + i * 3 + (i >= 8 ? 1 : 0), b, 2, a.hex);
    put(row, kTextCol + 1 + i, b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.', a.text);
  }
}

std::string hex(uint64_t value) {
  uint8_t cells[16];
  put_hex(cells, 0, value, 8, 0);
  std::string text;
  for (int i = 0; i < 8; ++i) text += static_cast<char>(cells[i * 2]);
  return text;
}

void draw_row_one(Context& ctx) {
  const HexView& v = view(ctx);
  std::string text = " Hex view: " + std::to_string(v.fed) + " bytes";
  text += v.at_live ? " received" : ", rows from " + hex(v.top_row * kPerRow);
  const char hint[] = "Shift-PgUp/PgDn  Alt-V:screen ";
  size_t room = kScreenCols - (sizeof hint - 1);
  if (text.size() < room) text.resize(room, ' ');
  if (text.size() == room) text += hint;
  text.resize(kScreenCols, ' ');
  int fg, bg;
  status_colours(ctx, fg, bg);
  uint8_t attr = static_cast<uint8_t>(bg * 16 + fg);
  for (int c = 0; c < kScreenCols; ++c) put(view(ctx).page, c, text[c], attr);
}

void compose(Context& ctx) {
  HexView& v = view(ctx);
  keep_in_range(v);
  Attrs a = attrs(ctx);
  for (int r = 0; r < kRows; ++r)
    draw_row(v, v.top_row + static_cast<uint64_t>(r), v.page + (r + 1) * kScreenCols * 2, a);
  draw_row_one(ctx);
  v.drawn_fed = v.fed;
  ctx.plat.show_page(v.page);
}

void move_by(HexView& v, long rows) {
  uint64_t top = v.top_row;
  if (rows < 0)
    top = top > static_cast<uint64_t>(-rows) ? top + rows : 0;
  else
    top += static_cast<uint64_t>(rows);
  v.top_row = top;
  v.at_live = false;
  keep_in_range(v);
}

}  // namespace

void hex_view_listen(Context& ctx) { comm_add_tap(ctx, RxTap{&keep, &ctx}); }

bool hex_view_open(const Context& ctx) { return ctx.display.hex_view.open; }

void hex_view_start(Context& ctx) {
  HexView& v = view(ctx);
  v.open = true;
  v.at_live = true;
  compose(ctx);
}

bool hex_view_key(Context& ctx, KeyCode key) {
  HexView& v = view(ctx);
  switch (key) {
    case keys::kAltV:
      hex_view_close(ctx);
      return true;
    case keys::kShiftPgUp:
      move_by(v, -kRows);
      break;
    case keys::kShiftPgDn:
      move_by(v, kRows);
      break;
    default:
      return false;
  }
  compose(ctx);
  return true;
}

void hex_view_update(Context& ctx) {
  HexView& v = view(ctx);
  if (v.open && v.drawn_fed != v.fed) compose(ctx);
}

void hex_view_close(Context& ctx) {
  HexView& v = view(ctx);
  if (!v.open) return;
  v.open = false;
  ctx.plat.show_page(nullptr);
}

}  // namespace orn
