// Printable characters.  A character written into the last column with
// autowrap on leaves the wrap pending: the line only wraps when the next
// printable character arrives.  In 132 columns the display stops at column
// 80 and `hidden_column` counts the columns beyond it, which are not drawn.
// Runs of ordinary text take the fast path, which draws straight from the
// run it is handed up to (never into) column 80.
#include "core/context.h"
#include "platform/cp437.h"
#include "terminal/char_width.h"
#include "terminal/charsets.h"
#include "terminal/printer.h"
#include "terminal/screen.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"

namespace orn {

namespace {

uint8_t companion(uint8_t c) {
  switch (c) {
    case '-':
    case '_':
    case '=':
    case 0xC4:
    case 0xCD:
      return c;
    case 0xC0:
    case 0xDA:
      return 0xC4;
    default:
      return ' ';
  }
}

void do_pending_wrap(Context& ctx) {
  TerminalState& t = ctx.term;
  int line, col;
  get_cursor(ctx, line, col);
  if (line < t.bottom_margin) {
    set_cursor(ctx, line + 1, 1);
  } else {
    set_cursor(ctx, t.bottom_margin, 1);
    scroll_lines(ctx, t.top_margin, t.bottom_margin, false);
  }
  t.hidden_column = 0;
}

// The column bookkeeping after a character in column `col` (80 or 132).
void account_column(Context& ctx, int col, bool only_if_clear) {
  TerminalState& t = ctx.term;
  bool wrap_ok = ctx.settings.autowrap && !(only_if_clear && t.pending_wrap);
  if (t.columns != 132) {
    if (col == kColumns && wrap_ok) t.pending_wrap = 1;
    return;
  }
  if (col != kColumns) return;
  if (col + t.hidden_column > 131 && wrap_ok) t.pending_wrap = 1;
  if (t.hidden_column < 52) ++t.hidden_column;
}

void put_double(Context& ctx, uint8_t c, int col, int fg, int bg) {
  TerminalState& t = ctx.term;
  if (col >= kColumns) return;
  put_cell_advance(ctx, companion(c), fg, bg);
  if (t.columns != 132) {
    if (col + 1 > 79 && ctx.settings.autowrap) t.pending_wrap = 1;
  } else if (col == kColumns) {
    account_column(ctx, col, true);
  }
}

// One character the slow way: a pending wrap, insert mode, double width,
// 132 columns and the last column.  `code` (0: none) is the plane's
// character for the cell, `c` its stand-in.
void put_cell_char(Context& ctx, uint8_t c, int fg, int bg, uint32_t code = 0) {
  TerminalState& t = ctx.term;
  if (t.pending_wrap) do_pending_wrap(ctx);
  t.pending_wrap = 0;
  int line, col;
  get_cursor(ctx, line, col);
  bool dw = double_width(ctx, line);
  if (t.columns == 80 || t.hidden_column == 0) {
    if (t.insert_mode) insert_blank(ctx, dw ? 2 : 1);
    put_cell_advance(ctx, c, fg, bg);
    if (code) {
      ctx.plat.note_plane_used();
      const uint8_t* cell = cell_at(ctx, line, col);
      *plane_at(ctx, line, col) = PlaneCell{code, 0, cell[0], cell[1]};
    }
  }
  account_column(ctx, col, false);
  if (dw) put_double(ctx, c, col, fg, bg);
}

// A received character, also to the printer under AutoPrint.
void put_char(Context& ctx, uint8_t c, uint32_t code = 0) {
  put_cell_char(ctx, c, ctx.term.text_fg, ctx.term.text_bg, code);
  if (ctx.printer.auto_print) print_byte(ctx, c);
}

// A combining mark joins the character left of the cursor (the one under
// it while a wrap is pending); one mark a cell, the rest are dropped.
void join_mark(Context& ctx, uint32_t mark) {
  int line, col;
  get_cursor(ctx, line, col);
  if (!ctx.term.pending_wrap) --col;
  if (col < 1 || mark > 0xFFFF) return;
  PlaneCell* p = plane_at(ctx, line, col);
  const uint8_t* cell = cell_at(ctx, line, col);
  bool held = ctx.plat.plane_used() && p->code && p->byte == cell[0] && p->attr == cell[1];
  if (held && (p->code & kPlaneRight) && col > 1) {
    --col, --p;
    cell -= 2;
    held = p->code && p->byte == cell[0] && p->attr == cell[1];
  }
  if (held && p->mark) return;
  if (!held) *p = PlaneCell{cp437_to_unicode(cell[0]), 0, cell[0], cell[1]};
  p->mark = static_cast<uint16_t>(mark);
  ctx.plat.note_plane_used();
}

}  // namespace

// Characters beyond code page 437 are written as '?' with the character
// in the plane; a wide one as two of them, the second its right half.
// ASCII goes through the active sets as put_text's bytes do.
void put_unicode(Context& ctx, uint32_t cp) {
  if (cp < 0x80) {
    uint8_t c = static_cast<uint8_t>(cp);
    put_text(ctx, &c, 1);
    return;
  }
  if (ctx.printer.print_control) {
    char bytes[4];
    size_t n = utf8_encode(cp, bytes);
    for (size_t i = 0; i < n; ++i) print_byte(ctx, static_cast<uint8_t>(bytes[i]));
    return;
  }
  int columns = char_columns(cp);
  if (columns == 0) return join_mark(ctx, cp);
  int byte = unicode_to_cp437_high(cp);
  if (columns == 1) {
    if (byte >= 0)
      put_char(ctx, static_cast<uint8_t>(byte));
    else
      put_char(ctx, kPlaneStandIn, cp);
    return;
  }
  TerminalState& t = ctx.term;
  // A wide character that does not fit in the last column wraps first.
  if (!t.pending_wrap && ctx.plat.cursor_col() + 1 == kColumns) {
    int line = ctx.plat.cursor_row();
    if (ctx.settings.autowrap)
      t.pending_wrap = 1;
    else
      set_cursor(ctx, line, kColumns - 1);
  }
  put_char(ctx, kPlaneStandIn, cp | kPlaneWide);
  put_char(ctx, kPlaneStandIn, kPlaneRight);
}

// The fast path of decoded text, as put_text's: up to (never into)
// column 80, no marks, nothing pending; the rest goes one at a time.
size_t put_unicode_run(Context& ctx, const uint32_t* chars, size_t n) {
  TerminalState& t = ctx.term;
  const int line = ctx.plat.cursor_row();
  const int first = ctx.plat.cursor_col() + 1;
  bool plain = !ctx.printer.print_control && !ctx.printer.auto_print && !t.pending_wrap &&
               !t.insert_mode && t.hidden_column == 0 && !double_width(ctx, line);
  if (!plain || first == kColumns) {
    put_unicode(ctx, chars[0]);
    return 1;
  }
  const uint8_t attr = static_cast<uint8_t>(t.text_bg * 16 + t.text_fg);
  const uint8_t* table = ctx.settings.dec_charset ? ctx.charsets.active_table : nullptr;
  uint8_t* cells = cell_at(ctx, line, 1);
  PlaneCell* plane = plane_at(ctx, line, 1);
  // A wide character cut at the first cell goes; the cells written take
  // their plane entries as they are written.
  plane_clear(ctx, line, first, first);
  int col = first;
  size_t i = 0;
  for (; i < n; ++i) {
    const uint32_t cp = chars[i];
    uint8_t* p = cells + (col - 1) * 2;
    if (cp < 0x80) {
      if (col == kColumns) break;
      p[0] = table ? table[cp] : static_cast<uint8_t>(cp), p[1] = attr;
      plane[col - 1].code = 0;
      ++col;
      continue;
    }
    const uint8_t kind = cell_class(cp);
    const int columns = kind == kCellWide ? 2 : 1;
    if (kind == kCellMark || col + columns > kColumns) break;
    if (kind >= 0x80) {
      p[0] = kind, p[1] = attr;
      plane[col - 1].code = 0;
      ++col;
      continue;
    }
    ctx.plat.note_plane_used();
    p[0] = kPlaneStandIn, p[1] = attr;
    plane[col - 1] = PlaneCell{columns == 2 ? cp | kPlaneWide : cp, 0, kPlaneStandIn, attr};
    if (columns == 2) {
      p[2] = kPlaneStandIn, p[3] = attr;
      plane[col] = PlaneCell{kPlaneRight, 0, kPlaneStandIn, attr};
    }
    col += columns;
  }
  // The right half of a wide character whose left half was written over.
  if (col <= kColumns && (plane[col - 1].code & kPlaneRight)) plane_clear(ctx, line, col, col);
  if (i == 0) {
    put_unicode(ctx, chars[0]);
    return 1;
  }
  ctx.plat.bios_set_cursor(line, col - 1);
  return i;
}

void put_own_text(Context& ctx, const char* text, size_t n, uint8_t attr) {
  for (size_t i = 0; i < n; ++i)
    put_cell_char(ctx, static_cast<uint8_t>(text[i]), attr & 0x0F, attr >> 4);
}

// Capture takes its bytes at the ring's tap, so the fast path serves it too.
size_t put_text(Context& ctx, const uint8_t* run, size_t n) {
  TerminalState& t = ctx.term;
  const uint8_t* table = ctx.settings.dec_charset ? ctx.charsets.active_table : nullptr;
  if (ctx.printer.print_control) {
    for (size_t i = 0; i < n; ++i) print_byte(ctx, table ? table[run[i]] : run[i]);
    return n;
  }
  if (t.pending_wrap) {
    do_pending_wrap(ctx);
    t.pending_wrap = 0;
  }
  const int line = ctx.plat.cursor_row();
  const int col = ctx.plat.cursor_col() + 1;
  const int effective = t.columns == 132 ? col + t.hidden_column : col;
  bool plain = !ctx.printer.auto_print && !t.insert_mode && !double_width(ctx, line);
  if (!plain || effective >= kColumns) {
    put_char(ctx, table ? table[run[0]] : run[0]);
    return 1;
  }
  // Up to (never into) column 80, whose character leaves the wrap pending.
  size_t fit = static_cast<size_t>(kColumns - col);
  if (fit > n) fit = n;
  const uint8_t attr = static_cast<uint8_t>(t.text_bg * 16 + t.text_fg);
  plane_clear(ctx, line, col, col + static_cast<int>(fit) - 1);
  uint8_t* p = cell_at(ctx, line, col);
  if (table) {
    for (size_t i = 0; i < fit; ++i, p += 2) p[0] = table[run[i]], p[1] = attr;
  } else {
    for (size_t i = 0; i < fit; ++i, p += 2) p[0] = run[i], p[1] = attr;
  }
  ctx.plat.bios_set_cursor(line, col - 1 + static_cast<int>(fit));
  return fit;
}

}  // namespace orn
