// The status line is drawn only on a change of state (on or off); callers
// refresh it by removing it and drawing it again.  Its text goes through
// put_string, which leaves the terminal cursor where it was.
#include "ui/status_line.h"

#include <string>

#include "config/config_file.h"
#include "core/context.h"
#include "platform/ascii.h"
#include "platform/line_kinds.h"
#include "serial/comm.h"
#include "serial/serial_state.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "ui/prompts.h"
#include "ui/screen.h"

namespace orn {

namespace {

constexpr char kMenuBar[] = " \xFE    File   Settings   Modem";
// The line's field runs from column 33 up to the lock keys; while capture
// is on it stops before "Capture On" (columns 50 to 59).
constexpr int kFieldCol = 33;
constexpr int kFieldWidth = 30;
constexpr int kCaptureCol = 50;
// A closed line takes the same field: it says more than held keys.
constexpr char kLineClosed[] = "Line Closed";
constexpr char kLineStalled[] = "Line Stalled";
constexpr char kLineReopened[] = "Line Reopened";

// The line is a device (or the machine cannot say): row 1 gives its speed.
bool line_has_speed(const Context& ctx) {
  std::string spec = ctx.plat.line_spec(port_index(ctx.settings.port_base));
  return spec.empty() || !*line_kind_of(spec).prefix;
}

// The keyboard's settings that differ from the start, after the line's
// name: a device's name is never cut for them (its speed would read
// wrong), another's is, so they stay in sight.
std::string with_key_flags(const Context& ctx, std::string name, size_t room) {
  std::string flags;
  if (ctx.kbd.local_echo) flags += " Echo";
  if (ctx.settings.enter_code == ascii::kLf) flags += " LF";
  if (ctx.settings.backspace_code == ascii::kBs) flags += " BS";
  if (name.size() + flags.size() <= room) return name + flags;
  if (line_has_speed(ctx) || flags.size() >= room) return name;
  name.resize(room - flags.size());
  return name + flags;
}

// What the field says: a closed line, then a stalled one, one that has
// just come back, then held keys, and otherwise the line itself.
std::string line_field(const Context& ctx) {
  size_t room = ctx.capture_on ? kCaptureCol - kFieldCol - 1 : kFieldWidth;
  std::string text = ctx.serial.line_closed     ? kLineClosed
                     : ctx.serial.line_stalled  ? kLineStalled
                     : ctx.serial.line_reopened ? kLineReopened
                     : ctx.serial.held_shown    ? held_keys_text(ctx, room)
                                                : with_key_flags(ctx, line_name_text(ctx), room);
  text.resize(room, ' ');
  if (ctx.capture_on) text += " Capture On";
  text.resize(kFieldWidth, ' ');
  return text;
}

// Compares with the page itself, not with a remembered text. A cell is a character byte and then
// an attribute byte, hence the steps of two: column 33 starts at byte 64. Attributes are not
// compared. The cast matters because a plain char may be signed.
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
  put_at(ctx, kFieldCol, line_field(ctx).c_str(), fg, bg);
  if (ctx.plat.shift_flags() & kShiftCaps) put_at(ctx, 64, "C", fg, bg);
  if (ctx.numlock_state) put_at(ctx, 65, "N", fg, bg);
  put_at(ctx, 67, "ORN: ", fg, bg);
  put_at(ctx, 72, label.c_str(), fg, bg);
}

}  // namespace

void show_keys_held(Context& ctx, bool held) {
  // serial/ has already noted the hold in SerialState::held_shown.
  (void)held;
  show_line_format(ctx);
}

void draw_line_state(Context& ctx) {
  if (ctx.settings.status_line_on != 1) return;
  cursor_hide(ctx);
  int line, col;
  get_cursor(ctx, line, col);
  int fg, bg;
  status_colours(ctx, fg, bg);
  put_at(ctx, kFieldCol, line_field(ctx).c_str(), fg, bg);
  set_colour(ctx, ctx.settings.fore_colour, ctx.settings.back_colour);
  set_cursor(ctx, line, col);
  if (ctx.term.cursor_visible) cursor_show(ctx);
}

std::string held_keys_text(const Context& ctx, size_t room) {
  const TxPending& q = ctx.serial.pending;
  std::string n = std::to_string(q.count - q.read_index);
  std::string text = "XOFF: " + n + " Keys Wait, ^Q Sends";
  return text.size() <= room ? text : "XOFF: " + n + " ^Q Sends";
}

std::string line_name_text(const Context& ctx) {
  static constexpr char kParity[8] = {'N', 'O', 'N', 'E', 'N', 'M', 'N', 'S'};
  const SessionSettings& s = ctx.settings;
  int port = port_index(s.port_base);
  std::string text = port == 1 ? "COM2 " : "COM1 ";
  if (!line_has_speed(ctx)) {
    std::string spec = ctx.plat.line_spec(port);
    const LineKind& kind = line_kind_of(spec);
    std::string_view prefix = kind.prefix;
    text += std::string(prefix.substr(0, prefix.size() - 1));
    std::string_view rest = line_spec_rest(spec);
    if (kind.runs_program && rest.substr(0, rest.find(' ')).find('/') != std::string_view::npos)
      rest.remove_prefix(rest.substr(0, rest.find(' ')).rfind('/') + 1);  // the program's name
    if (!rest.empty()) text += ' ' + std::string(rest);
    return text;
  }
  text += std::to_string(s.speed_bps) + ' ';
  text += static_cast<char>('5' + (s.word_length_code & 3));
  text += kParity[s.parity_code & 7];
  text += static_cast<char>('1' + (s.stop_bits_code & 1));
  return text;
}

void show_line_format(Context& ctx) {
  if (ctx.settings.status_line_on != 1) return;
  std::string field = line_field(ctx);
  if (row_one_shows(ctx, kFieldCol, field)) return;
  int fg, bg;
  status_colours(ctx, fg, bg);
  int line, col;
  get_cursor(ctx, line, col);
  put_at(ctx, kFieldCol, field.c_str(), fg, bg);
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
    // The terminal's colours go in first because the blanked row takes the current ones.
    set_colour(ctx, ctx.settings.fore_colour, ctx.settings.back_colour);
    scroll_region(ctx, 1, 1, 1, 80, 0, 0);
    ctx.settings.status_line_on = 0;
  }
  set_colour(ctx, ctx.settings.fore_colour, ctx.settings.back_colour);
  set_cursor(ctx, line, col);
  if (ctx.term.cursor_visible) cursor_show(ctx);
}

}  // namespace orn
