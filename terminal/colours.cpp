// Colours of new text and of reversed cells.  `fore_colour` holds the
// configured normal colour (ink) and `back_colour` 0 (paper); a reversed
// screen exchanges the two.  Underline and bold have no attribute bit of
// their own on a PC text page, so they are shown as colours: blue (the
// monochrome underline attribute) or red, and the bright bit.
#include "core/context.h"
#include "terminal/screen.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "ui/display_state.h"
#include "ui/screen.h"

namespace orn {

namespace {

bool cga_like(const Context& ctx) {
  return ctx.display.display_class == kCGA || ctx.display.display_class == kMCGA;
}

int ink(const Context& ctx) {
  return ctx.term.reverse_screen ? ctx.settings.back_colour : ctx.settings.fore_colour;
}

int paper(const Context& ctx) {
  return ctx.term.reverse_screen ? ctx.settings.fore_colour : ctx.settings.back_colour;
}

int underline_fg(const Context& ctx, int fg) {
  if (cga_like(ctx)) return ctx.display.video_mode == 3 ? 4 : fg;
  return 1;
}

uint8_t flip_colour(const Context& ctx, int lo, int hi) {
  const int k = ctx.settings.bold_colour, in = ink(ctx), pa = paper(ctx);
  int fg, bg;
  if (hi > 0) {
    bg = pa;
    if (lo == 0) {
      fg = in;
      if (hi & 8)
        fg |= 8;
      else if (hi == k)
        fg = k | 8;
    } else {
      fg = (cga_like(ctx) ? lo : 1) | (hi & 8);
    }
  } else {
    bg = in;
    fg = pa;
    if (cga_like(ctx) && lo % 8 == 4 && k == 0) fg = 4;
    if (!cga_like(ctx) && lo % 8 == 1 && in == 7 && k == 0) fg = 4;
    if (lo & 8) bg = k ? k : bg | 8;
  }
  return static_cast<uint8_t>(bg * 16 + fg);
}

}  // namespace

void compute_text_colours(Context& ctx) {
  TerminalState& t = ctx.term;
  const int k = ctx.settings.bold_colour, in = ink(ctx), pa = paper(ctx);
  bool reversed = ((t.sgr_flags & 1) != 0) != (t.reverse_screen != 0);
  int fg = reversed ? pa : in, bg = reversed ? in : pa;
  if (t.sgr_flags & 8) {
    if (!reversed)
      fg = underline_fg(ctx, fg);
    else if (colour_display(ctx) && in == 7 && (k == 0 || k == 7))
      fg = 4;
  }
  if (t.sgr_flags & 2) {
    if (!reversed)
      fg = k ? k | 8 : fg | 8;
    else
      bg = k ? k : bg | 8;
  }
  t.text_fg = static_cast<uint16_t>(fg);
  t.text_bg = static_cast<uint16_t>(bg);
}

uint8_t flip_cell_colours(const Context& ctx, uint8_t a) {
  int lo = a & 15, hi = a >> 4;
  if (colour_display(ctx)) return flip_colour(ctx, lo, hi);
  if (hi > 0) return (hi & 8) ? 15 : 7;
  return static_cast<uint8_t>(((lo & 8) ? 15 : 7) * 16);
}

void set_reverse_screen(Context& ctx, bool on) {
  SessionSettings& s = ctx.settings;
  if ((ctx.term.reverse_screen != 0) == on) return;
  ctx.term.reverse_screen = on ? 1 : 0;
  if (on) {
    s.back_colour = s.fore_colour;
    s.fore_colour = 0;
  } else {
    s.fore_colour = s.back_colour;
    s.back_colour = 0;
  }
  compute_text_colours(ctx);
  uint8_t* v = ctx.plat.video();
  for (int i = kColumns; i < 2000; ++i) v[i * 2 + 1] = flip_cell_colours(ctx, v[i * 2 + 1]);
  // The plane's characters stay with their cells' new colours.
  if (ctx.plat.plane_used())
    for (int line = 1; line <= kLines; ++line)
      for (PlaneCell* c = plane_at(ctx, line, 1); c != plane_at(ctx, line, 1) + kColumns; ++c)
        if (c->code) c->attr = flip_cell_colours(ctx, c->attr);
}

}  // namespace orn
