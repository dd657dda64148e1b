// Display set-up works from the adapter the platform reports: it picks the
// class, the text mode and the cursor shape, switches blinking off so all
// 16 backgrounds exist, and on EGA/VGA colour displays turns on the
// hardware underline (palette 1 and 9 remapped to the ink colour, CRTC
// underline row) so underlined text can be shown.  The primitives below
// draw in `current_attr`, with 1-based rows and columns.
#include "ui/screen.h"

#include "core/context.h"
#include "platform/bios_video.h"
#include "terminal/terminal_state.h"
#include "ui/display_state.h"

namespace orn {

namespace {

// Sets up the text display and gives the rest of the program its drawing, cursor and keyboard
// primitives. detect_display records class, mode and video segment in ctx.display; colour_display,
// cursor_show and the underline functions decide from those fields, so it has to run before them.
// set_colour then fixes the attribute that later writes and scrolls use. Character and run writers
// start at the BIOS cursor and move it, while write_text_at goes straight to video memory and
// leaves it alone.
struct AdapterRow {
  int code;
  uint8_t cls;
  uint8_t underline;
};

void set_mono(Context& ctx) {
  ctx.display.video_mode = 7;
  ctx.display.video_seg = 0xB000;
  ctx.settings.cursor_start_line = 11;
}

void set_colour_mode(Context& ctx, bool keep_bw) {
  int mode = ctx.plat.bios_mode();
  // A kept mode is not set again, so the BIOS call is made only when the mode has to change.
  if (!(keep_bw && (mode == 2 || mode == 3))) {
    ctx.plat.bios_set_mode(3);
    mode = 3;
  }
  ctx.display.video_mode = static_cast<uint8_t>(mode);
  ctx.display.video_seg = 0xB800;
  ctx.settings.cursor_start_line = 6;
}

}  // namespace

bool colour_display(const Context& ctx) {
  const DisplayState& d = ctx.display;
  // A CGA counts as colour by its mode, so one kept in mode 2 does not. EGA and later go by
  // true_underline, which detect_display sets only for colour adapters, so an EGA kept in mode 2
  // still counts as colour.
  if (d.display_class == kCGA) return d.video_mode == 3;
  if (d.display_class == kMDA) return false;
  return d.true_underline != 0;
}

void detect_display(Context& ctx) {
  DisplayState& d = ctx.display;
  DisplayInfo info = ctx.plat.display_info();
  // Cleared first because the monochrome cases never touch it; the colour cases turn it back on.
  d.true_underline = 0;
  d.direct_video = 1;
  switch (info.combination_code) {
    case 1:  // MDA
      d.display_class = kMDA;
      set_mono(ctx);
      ctx.plat.bios_set_blink(false);
      break;
    case 2:  // CGA: mode 2 or 3 is kept, anything else becomes 3
      d.display_class = kCGA;
      d.direct_video = 0;
      set_colour_mode(ctx, true);
      ctx.plat.bios_set_blink(false);
      break;
    case 4:  // EGA colour
      d.display_class = kEGA;
      d.true_underline = 1;
      set_colour_mode(ctx, true);
      // underline_on tests the class and the video mode, so both must be stored before this call.
      underline_on(ctx);
      ctx.plat.bios_set_blink(false);
      break;
    case 5:  // EGA monochrome
      d.display_class = kEGA;
      d.video_mode = static_cast<uint8_t>(ctx.plat.bios_mode());
      d.video_seg = 0xB000;
      ctx.settings.cursor_start_line = 6;
      ctx.plat.bios_set_blink(false);
      break;
    case 7:
    case 11:  // VGA / MCGA monochrome
      d.display_class = info.combination_code == 7 ? kVGA : kMCGA;
      if (ctx.plat.bios_mode() == 7) {
        set_mono(ctx);
      } else {
        ctx.plat.bios_set_mode(2);
        d.video_mode = 2;
        d.video_seg = 0xB800;
        ctx.settings.cursor_start_line = 6;
      }
      ctx.plat.bios_set_blink(false);
      break;
    case 8:
    case 10:
    case 12:  // VGA / MCGA colour: always mode 3
      d.display_class = info.combination_code == 8 ? kVGA : kMCGA;
      d.true_underline = 1;
      ctx.plat.bios_set_mode(3);
      d.video_mode = 3;
      d.video_seg = 0xB800;
      ctx.settings.cursor_start_line = 6;
      ctx.plat.bios_set_blink(false);
      // Comes after the mode set, because a BIOS mode set reloads the palette and CRTC registers.
      // For codes 10 and 12 the class is kMCGA and the call returns at once.
      underline_on(ctx);
      break;
    default:  // unknown adapter: draw as a colour VGA rather than not at all
      d.display_class = kVGA;
      d.true_underline = 1;
      ctx.plat.bios_set_mode(3);
      d.video_mode = 3;
      d.video_seg = 0xB800;
      ctx.settings.cursor_start_line = 6;
      ctx.plat.bios_set_blink(false);
      break;
  }
}

void restore_display(Context& ctx) {
  // The comparison relies on the enum order, which puts kMDA and kCGA below kEGA. kMCGA passes
  // here, but underline_off then turns it away itself.
  if (ctx.display.display_class >= kEGA && ctx.display.true_underline) underline_off(ctx);
  ctx.plat.bios_set_blink(true);
}

static bool underline_applies(const Context& ctx) {
  uint8_t c = ctx.display.display_class;
  return (c == kEGA || c == kVGA) && ctx.display.video_mode != 7;
}

void underline_on(Context& ctx) {
  if (!underline_applies(ctx)) return;
  // On a reversed screen the text is drawn in the background colour, so that is the ink to copy.
  uint16_t c = ctx.term.reverse_screen ? ctx.settings.back_colour : ctx.settings.fore_colour;
  ctx.plat.bios_set_palette(1, static_cast<uint8_t>(c & 7));
  // With ink 4, palette 1 gets 4 and palette 9 gets 4 | 0x38 = 0x3C, the bright form of the same
  // colour.
  ctx.plat.bios_set_palette(9, static_cast<uint8_t>(c | 0x38));
  // Only the CRTC write is guarded: a repeated call still refreshes the palette, so it can follow
  // a colour change.
  if (!ctx.display.underline_row_set) {
    // Scan lines count from 0, so 13 and 15 are the bottom lines of a 14-line EGA and a 16-line
    // VGA character cell.
    ctx.plat.crtc_write(0x14, ctx.display.display_class == kEGA ? 13 : 15);
    ctx.display.underline_row_set = 1;
  }
}

void underline_off(Context& ctx) {
  if (!underline_applies(ctx)) return;
  ctx.plat.bios_set_palette(1, 1);
  ctx.plat.bios_set_palette(9, 0x39);
  if (ctx.display.underline_row_set) {
    ctx.plat.crtc_write(0x14, 0x1F);
    ctx.display.underline_row_set = 0;
  }
}

void set_colour(Context& ctx, int fg, int bg) {
  // Background goes in the high four bits: fg 7 on bg 4 gives 4 * 16 + 7 = 0x47. Nothing is
  // masked, so an fg above 15 would spill into the background. Backgrounds of 8 and up need
  // blinking off, since they use the same bit.
  ctx.display.current_attr = static_cast<uint8_t>(bg * 16 + fg);
}

void scroll_region(Context& ctx, int top, int left, int bottom, int right, int lines,
                   int direction) {
  bios_scroll(ctx.plat.video(), top - 1, left - 1, bottom - 1, right - 1, lines,
              ctx.display.current_attr, direction == 1);
}

// Zero lines follows the BIOS scroll convention, where it blanks the whole region, here in the
// current attribute.
void clear_screen(Context& ctx) { scroll_region(ctx, 1, 1, 25, 80, 0, 0); }

void set_screen_cursor(Context& ctx, int row, int col) {
  ctx.plat.bios_set_cursor(row - 1, col - 1);
}

// Bit 5 of the start line is the hardware's cursor-off flag.
void cursor_hide(Context& ctx) { ctx.plat.bios_set_cursor_shape(0x20, 0); }

void cursor_show(Context& ctx) {
  ctx.plat.bios_set_cursor_shape(static_cast<uint8_t>(ctx.settings.cursor_start_line),
                                 ctx.display.video_mode == 7 ? 13 : 7);
}

void write_char(Context& ctx, uint8_t c) {
  Platform& p = ctx.plat;
  int r = p.cursor_row(), col = p.cursor_col();
  bios_write_chars(p.video(), r, col, c, ctx.display.current_attr, 1);
  // Wraps at the right edge but never scrolls: in the bottom right cell the cursor stays put, and
  // the next character overwrites this one.
  if (col < kScreenCols - 1)
    p.bios_set_cursor(r, col + 1);
  else if (r < kScreenRows - 1)
    p.bios_set_cursor(r + 1, 0);
}

void write_hrun(Context& ctx, uint8_t c, int n) {
  Platform& p = ctx.plat;
  int r = p.cursor_row(), col = p.cursor_col();
  bios_write_chars(p.video(), r, col, c, ctx.display.current_attr, n);
  // Unlike write_char this does not wrap, so a run reaching the right edge leaves the column past
  // it.
  p.bios_set_cursor(r, col + n);
}

void write_vrun(Context& ctx, uint8_t c, int n) {
  Platform& p = ctx.plat;
  int r = p.cursor_row(), col = p.cursor_col();
  for (int i = 0; i < n; ++i) {
    bios_write_chars(p.video(), r + i, col, c, ctx.display.current_attr, 1);
    // The cursor ends on the last cell drawn, not below it: 3 cells from row 5 leave it on row 7.
    if (i + 1 < n) p.bios_set_cursor(r + i + 1, col);
  }
}

void write_text_at(Context& ctx, int row, int col, const char* text) {
  uint8_t* v = ctx.plat.video();
  // Two bytes per cell: row 2, column 1 gives (80 + 0) * 2 = 160. Long text runs on into the next
  // row, and the loop checks only the upper end, so row and col must be at least 1.
  int off = ((row - 1) * kScreenCols + col - 1) * 2;
  for (; *text && off < kVideoBytes; ++text, off += 2) {
    v[off] = static_cast<uint8_t>(*text);
    v[off + 1] = ctx.display.current_attr;
  }
}

uint32_t tick_count(Context& ctx) { return ctx.plat.tick_count(); }

int kbd_key_ready(Context& ctx) {
  KeyCode k;
  // Only looks: the key stays queued for kbd_get_key, though ctx.key_code is already overwritten
  // with it.
  if (!ctx.plat.key_ready(k)) return 0;
  ctx.key_code = k;
  return 1;
}

KeyCode kbd_get_key(Context& ctx) {
  KeyCode k;
  // Readiness is tested again after each wait, so waking without a key just waits on. A failed
  // wait returns 0, which callers such as read_keys take as Esc.
  while (!ctx.plat.key_ready(k))
    if (!ctx.plat.wait(kForever)) return 0;
  return ctx.plat.take_key();
}

}  // namespace orn
