// The status line is drawn only on a change of state (on or off); callers
// refresh it by removing it and drawing it again.  Its text goes through
// put_string, which leaves the terminal cursor where it was.
#include "ui/status_line.h"

#include <string>

#include "config/config_file.h"
#include "core/context.h"
#include "serial/comm.h"
#include "serial/serial_state.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "ui/prompts.h"
#include "ui/screen.h"

namespace orn {

namespace {

constexpr char kMenuBar[] = " \xFE    File   Settings   Modem";
constexpr int kKeysHeldCol = 33;
// A closed line takes the same field: it says more than held keys.
constexpr char kLineClosed[] = "Line Closed    ";
constexpr char kLineStalled[] = "Line Stalled   ";
constexpr char kLineReopened[] = "Line Reopened  ";

constexpr int kFieldWidth = sizeof kKeysHeldText - 1;

// What the field says: a closed line, then a stalled one, one that has
// just come back, then held keys, and otherwise the port, speed and format.
std::string line_field(const Context& ctx) {
  if (ctx.serial.line_closed) return kLineClosed;
  if (ctx.serial.line_stalled) return kLineStalled;
  if (ctx.serial.line_reopened) return kLineReopened;
  if (ctx.serial.held_shown) return kKeysHeldText;
  std::string text = line_format_text(ctx);
  text.resize(kFieldWidth, ' ');
  return text;
}

bool row_one_shows(Context& ctx, int col, const std::string& text) {
  const uint8_t* v = ctx.plat.video() + (col - 1) * 2;
  for (size_t i = 0; i < text.size(); ++i)
    if (v[i * 2] != static_cast<uint8_t>(text[i])) return false;
  return true;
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
  put_at(ctx, kKeysHeldCol, line_field(ctx).c_str(), fg, bg);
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
  put_at(ctx, kKeysHeldCol, line_field(ctx).c_str(), fg, bg);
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
  put_at(ctx, kKeysHeldCol, line_field(ctx).c_str(), fg, bg);
  set_colour(ctx, ctx.settings.fore_colour, ctx.settings.back_colour);
  set_cursor(ctx, line, col);
  if (ctx.term.cursor_visible) cursor_show(ctx);
}

std::string line_format_text(const Context& ctx) {
  static constexpr char kParity[8] = {'N', 'O', 'N', 'E', 'N', 'M', 'N', 'S'};
  const SessionSettings& s = ctx.settings;
  std::string text = port_index(s.port_base) == 1 ? "COM2 " : "COM1 ";
  text += std::to_string(s.speed_bps) + ' ';
  text += static_cast<char>('5' + (s.word_length_code & 3));
  text += kParity[s.parity_code & 7];
  text += static_cast<char>('1' + (s.stop_bits_code & 1));
  return text;
}

void show_line_format(Context& ctx) {
  if (ctx.settings.status_line_on != 1) return;
  std::string field = line_field(ctx);
  if (row_one_shows(ctx, kKeysHeldCol, field)) return;
  int fg, bg;
  status_colours(ctx, fg, bg);
  int line, col;
  get_cursor(ctx, line, col);
  put_at(ctx, kKeysHeldCol, field.c_str(), fg, bg);
  set_colour(ctx, ctx.settings.fore_colour, ctx.settings.back_colour);
  set_cursor(ctx, line, col);
}

void show_line_refused(Context& ctx, long bps, const char* why) {
  std::string text = std::to_string(bps) + " bit/s refused (" + std::string(why) + "); stays at " +
                     std::to_string(ctx.settings.speed_bps);
  message_box(ctx, text.c_str());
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
