/*
 * Turns a snapshot of the text page into terminal escape sequences, sending the differences from
 * the previous frame. frame_of gathers the adapter state; render compares it with the copies in
 * the last_ members and draws the changed cells through cell_style, sgr and move. The pen_ and at_
 * members model what the terminal currently has, so sgr and move stay silent when nothing would
 * change. Other output to the same terminal makes that model wrong until invalidate is called.
 */
#include "platform/linux/renderer.h"

#include <cstdio>
#include <cstring>

#include "platform/cp437.h"

namespace orn::linuxhost {

namespace {

// The 16 colours of the PC, in PC order.
constexpr uint32_t kVga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                               0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                               0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// PC colour order (blue first) to ANSI order (red first).
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr uint32_t kMonoWhite = 0xAAAAAA, kMonoBright = 0xFFFFFF, kBlack = 0;

void append_num(std::string& out, int n) {
  char b[12];
  int len = snprintf(b, sizeof b, "%d", n);
  out.append(b, len);
}

}  // namespace

// Each channel adds 0xAA for its strong bit and 0x55 for its weak one, 0xFF for both. With v =
// 0x14, bit 2 gives red 0xAA and bit 4 gives green 0x55: 0xAA5500.
uint32_t ega_rgb(uint8_t v) {
  auto channel = [v](int hi, int lo) -> uint32_t {
    return ((v >> hi) & 1) * 0xAA + ((v >> lo) & 1) * 0x55;
  };
  return channel(2, 5) << 16 | channel(1, 4) << 8 | channel(0, 3);
}

// Least squared distance over the PC palette; on a tie the lower index stays. 0x5555FF matches
// entry 9 exactly: its low three bits map from 1 to 4 and the bright bit is kept, giving 12.
int nearest_ansi(uint32_t rgb) {
  int best = 0;
  long best_d = -1;
  for (int i = 0; i < 16; ++i) {
    long dr = long(rgb >> 16) - long(kVga[i] >> 16);
    long dg = long((rgb >> 8) & 0xFF) - long((kVga[i] >> 8) & 0xFF);
    long db = long(rgb & 0xFF) - long(kVga[i] & 0xFF);
    long d = dr * dr + dg * dg + db * db;
    if (best_d < 0 || d < best_d) best = i, best_d = d;
  }
  return kPcToAnsi[best & 7] + (best & 8);
}

// The frame holds pointers to the page and plane rows, not copies, so it must not outlive them.
Frame frame_of(const Platform& p) {
  Frame f;
  f.video = p.shown_page();
  for (int r = 0; r < kScreenRows; ++r) f.plane[r] = p.shown_plane_row(r);
  for (int i = 0; i < 16; ++i) f.palette[i] = p.palette(i);
  f.mono = p.bios_mode() == 7;
  f.blink = p.blink();
  f.underline_row = p.crtc(0x14) < 0x1F;
  f.cursor_row = p.cursor_row();
  f.cursor_col = p.cursor_col();
  f.cursor_hidden = p.cursor_hidden() || p.shown_page() != p.video();
  // A cursor that fills at least half the cell is a block.
  int height = f.mono ? 14 : 8;
  int start = p.cursor_start() & 0x1F, end = p.cursor_end() & 0x1F;
  f.cursor_block = end >= start && (end - start + 1) * 2 >= height;
  return f;
}

CellStyle cell_style(uint8_t attr, const Frame& f) {
  CellStyle s;
  bool hi_bit = (attr & 0x80) != 0;
  s.blinking = f.blink && hi_bit;
  if (f.mono) {
    int fg = attr & 7, bg = (attr >> 4) & 7;
    bool bright_bg = hi_bit && !f.blink;
    if (bg == 7 && fg == 0) {  // reverse video
      s.fg = kBlack;
      s.bg = bright_bg ? kMonoBright : kMonoWhite;
    } else if (fg == 0 && bg == 0) {  // invisible
      s.fg = s.bg = kBlack;
    } else {
      s.fg = (attr & 0x08) ? kMonoBright : kMonoWhite;
      s.bg = kBlack;
      s.underline = fg == 1 && bg == 0;
    }
    return s;
  }
  int fg = attr & 15;
  // With blink on, bit 7 is taken from the background: 0x9F is colour 1 blinking, but colour 9 and
  // steady with blink off.
  int bg = f.blink ? (attr >> 4) & 7 : attr >> 4;
  s.fg = ega_rgb(f.palette[fg] & 0x3F);
  s.bg = ega_rgb(f.palette[bg] & 0x3F);
  s.underline = f.underline_row && (fg == 1 || fg == 9);
  return s;
}

void Renderer::sgr(const CellStyle& s, std::string& out) {
  if (pen_valid_ && s == pen_) return;
  // Starting from a reset means the old pen's underline or blink needs no code of its own to turn
  // it off.
  out += "\x1b[0";
  if (s.underline) out += ";4";
  if (s.blinking) out += ";5";
  if (depth_ == ColourDepth::kTrueColour) {
    out += ";38;2;";
    append_num(out, s.fg >> 16);
    out += ';';
    append_num(out, (s.fg >> 8) & 0xFF);
    out += ';';
    append_num(out, s.fg & 0xFF);
    out += ";48;2;";
    append_num(out, s.bg >> 16);
    out += ';';
    append_num(out, (s.bg >> 8) & 0xFF);
    out += ';';
    append_num(out, s.bg & 0xFF);
  } else {
    int fg = nearest_ansi(s.fg), bg = nearest_ansi(s.bg);
    out += ';';
    // Colours 8-15 use the bright ranges: 12 becomes 94 as foreground and 104 as background.
    append_num(out, fg < 8 ? 30 + fg : 90 + fg - 8);
    out += ';';
    append_num(out, bg < 8 ? 40 + bg : 100 + bg - 8);
  }
  out += 'm';
  pen_ = s;
  pen_valid_ = true;
}

void Renderer::move(int row, int col, std::string& out) {
  if (row == at_row_ && col == at_col_) return;
  out += "\x1b[";
  append_num(out, row + 1);
  // Terminal positions count from 1 and an omitted column means 1, so row 4, column 0 goes out as
  // ESC[5H.
  if (col > 0) {
    out += ';';
    append_num(out, col + 1);
  }
  out += 'H';
  at_row_ = row;
  at_col_ = col;
}

void Renderer::render(const Frame& f, std::string& out) {
  bool all = !valid_ || f.mono != last_mono_ || f.blink != last_blink_ ||
             f.underline_row != last_ul_ || std::memcmp(f.palette, last_palette_, 16) != 0;
  if (all) {
    // Autowrap off, so the bottom-right cell never scrolls the terminal.
    out += "\x1b[?7l\x1b[0m\x1b[2J";
    pen_valid_ = false;
    at_row_ = at_col_ = -1;
    // -1 equals no real position or state, so the checks at the end of render send them afresh.
    cur_row_ = cur_col_ = cur_visible_ = cur_block_ = -1;
  }
  size_t before = out.size();
  for (int r = 0; r < kScreenRows; ++r) {
    CellGlyph glyph[kScreenCols];
    bool dirty[kScreenCols];
    const int first = r * kScreenCols;
    for (int c = 0; c < kScreenCols; ++c) {
      int i = first + c;
      glyph[c] = cell_glyph(f.video + first * 2, f.plane[r], c);
      dirty[c] = all || glyph[c] != last_glyph_[i] || f.video[i * 2] != last_byte_[i] ||
                 f.video[i * 2 + 1] != last_attr_[i];
    }
    // A wide character's halves are drawn together, so a change to either
    // (now or in the last frame) draws both.
    for (int c = 0; c < kScreenCols; ++c) {
      if (!dirty[c]) continue;
      const CellGlyph& was = last_glyph_[first + c];
      if ((glyph[c].columns == 2 || was.columns == 2) && c + 1 < kScreenCols) dirty[c + 1] = true;
      // Together with the loop's ++c, the step back lands on c - 1. It happens only when a clean
      // cell turns dirty, so the loop cannot go back and forth forever.
      if ((glyph[c].columns == 0 || was.columns == 0) && c > 0 && !dirty[c - 1]) {
        dirty[c - 1] = true;
        c -= 2;  // look at the left half again
      }
    }
    for (int c = 0; c < kScreenCols; ++c) {
      // The right half of a wide character has no columns of its own; writing the left half fills
      // both.
      if (!dirty[c] || glyph[c].columns == 0) continue;
      move(r, c, out);
      sgr(cell_style(f.video[(first + c) * 2 + 1], f), out);
      char u[4];
      out.append(u, utf8_encode(glyph[c].code, u));
      // The mark combines with the character before it, so it must follow at once and does not
      // count in the column advance below.
      if (glyph[c].mark) out.append(u, utf8_encode(glyph[c].mark, u));
      // At the last column the terminal's cursor stays put.
      int next = c + glyph[c].columns;
      at_col_ = next < kScreenCols ? next : -1;
    }
    // Copied by value because a Frame only points at the page: a kept pointer could compare later
    // contents with themselves.
    for (int c = 0; c < kScreenCols; ++c) {
      last_glyph_[first + c] = glyph[c];
      last_byte_[first + c] = f.video[(first + c) * 2];
      last_attr_[first + c] = f.video[(first + c) * 2 + 1];
    }
  }
  bool drew = out.size() != before;
  std::memcpy(last_palette_, f.palette, 16);
  last_mono_ = f.mono;
  last_blink_ = f.blink;
  last_ul_ = f.underline_row;
  valid_ = true;

  int visible = f.cursor_hidden ? 0 : 1;
  if (visible != cur_visible_ && !visible) out += "\x1b[?25l";
  // Drawing leaves the terminal's cursor after the last cell written, so a visible cursor is put
  // back even if its own position has not changed.
  if (visible && (drew || f.cursor_row != cur_row_ || f.cursor_col != cur_col_)) {
    move(f.cursor_row, f.cursor_col, out);
    cur_row_ = f.cursor_row;
    cur_col_ = f.cursor_col;
  }
  int block = f.cursor_block ? 1 : 0;
  // A shape change while hidden is left pending: cur_block_ keeps the old value until the cursor
  // is visible again.
  if (visible && block != cur_block_) {
    out += block ? "\x1b[2 q" : "\x1b[4 q";  // DECSCUSR: steady block / underline
    cur_block_ = block;
  }
  if (visible != cur_visible_ && visible) out += "\x1b[?25h";
  cur_visible_ = visible;
}

}  // namespace orn::linuxhost
