// The status line is drawn only on a change of state (on or off); callers
// refresh it by removing it and drawing it again.  Its text goes through
// put_string, which leaves the terminal cursor where it was.
#include "ui/status_line.h"

#include <string>

#include "config/config_file.h"
#include "core/context.h"
#include "serial/serial_state.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "ui/screen.h"

namespace orn {

namespace {

constexpr char kMenuBar[] = " \xFE    File   Settings   Modem";
constexpr int kKeysHeldCol = 33;
// A closed line takes the same field: it says more than held keys.
constexpr char kLineClosed[] = "Line Closed    ";
constexpr char kLineStalled[] = "Line Stalled   ";

// What the field says: a closed line, then a stalled one, then held keys.
const char* line_field(const Context& ctx) {
  if (ctx.serial.line_closed) return kLineClosed;
  if (ctx.serial.line_stalled) return kLineStalled;
  return ctx.serial.held_shown ? kKeysHeldText : nullptr;
}

void put_at(Context& ctx, int col, const char* text, int fg, int bg) {
  set_screen_cursor(ctx, 1, col);
  put_string(ctx, text, fg, bg);
}

void draw_line(Context& ctx) {
  int fg, bg;
  status_colours(ctx, fg, bg);
  set_colour(ctx, fg, bg);
  scroll_region(ctx, 1, 1, 1, 80, 0, 0);
  std::string label = session_label(ctx.settings, ctx.config_path);
  put_at(ctx, 1, kMenuBar, fg, bg);
  if (ctx.capture_on) put_at(ctx, 50, "Capture On", fg, bg);
  if (const char* field = line_field(ctx)) put_at(ctx, kKeysHeldCol, field, fg, bg);
  if (ctx.plat.shift_flags() & kShiftCaps) put_at(ctx, 64, "C", fg, bg);
  if (ctx.numlock_state) put_at(ctx, 65, "N", fg, bg);
  put_at(ctx, 67, "ORN: ", fg, bg);
  put_at(ctx, 72, label.c_str(), fg, bg);
}

}  // namespace

void show_keys_held(Context& ctx, bool held) {
  if (ctx.serial.held_shown == (held ? 1 : 0)) return;
  ctx.serial.held_shown = held ? 1 : 0;
  if (!ctx.settings.status_line_on || ctx.serial.line_closed || ctx.serial.line_stalled) return;
  int fg, bg;
  status_colours(ctx, fg, bg);
  int line, col;
  get_cursor(ctx, line, col);
  put_at(ctx, kKeysHeldCol,
         held ? kKeysHeldText : std::string(sizeof kKeysHeldText - 1, ' ').c_str(), fg, bg);
  set_colour(ctx, ctx.settings.fore_colour, ctx.settings.back_colour);
  set_cursor(ctx, line, col);
}

void draw_line_state(Context& ctx) {
  if (ctx.settings.status_line_on != 1) return;
  cursor_hide(ctx);
  int line, col;
  get_cursor(ctx, line, col);
  int fg, bg;
  status_colours(ctx, fg, bg);
  const std::string blank(sizeof kKeysHeldText - 1, ' ');
  const char* field = line_field(ctx);
  put_at(ctx, kKeysHeldCol, field ? field : blank.c_str(), fg, bg);
  set_colour(ctx, ctx.settings.fore_colour, ctx.settings.back_colour);
  set_cursor(ctx, line, col);
  if (ctx.term.cursor_visible) cursor_show(ctx);
}

void status_colours(const Context& ctx, int& fg, int& bg) {
  fg = 0;
  bg = colour_display(ctx) ? 3 : 7;
}

void draw_status_line(Context& ctx, int show) {
  cursor_hide(ctx);
  int line, col;
  get_cursor(ctx, line, col);
  if (show == 1 && !ctx.settings.status_line_on) {
    draw_line(ctx);
    ctx.settings.status_line_on = 1;
  } else if (show == 0 && ctx.settings.status_line_on) {
    set_colour(ctx, ctx.settings.fore_colour, ctx.settings.back_colour);
    scroll_region(ctx, 1, 1, 1, 80, 0, 0);
    ctx.settings.status_line_on = 0;
  }
  set_colour(ctx, ctx.settings.fore_colour, ctx.settings.back_colour);
  set_cursor(ctx, line, col);
  if (ctx.term.cursor_visible) cursor_show(ctx);
}

}  // namespace orn
