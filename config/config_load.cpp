#include "config/config_load.h"

#include <cstring>

#include "config/config_dir.h"
#include "config/config_file.h"
#include "config/config_state.h"
#include "config/session_screen_name.h"
#include "core/context.h"
#include "platform/host_dir.h"
#include "platform/host_files.h"
#include "platform/line_kinds.h"
#include "serial/comm.h"
#include "serial/serial_state.h"
#include "terminal/charsets.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "ui/status_line.h"
#include "ui/windows.h"

namespace orn {

namespace {

// A path that does not fit config_path is not cut: a cut path could name
// another file.
bool set_path(Context& ctx, const std::string& path) {
  if (path.size() >= sizeof ctx.config_path) return false;
  set_text(ctx.config_path, path.c_str());
  return true;
}

// False for anything but a readable regular file of a configuration's
// size (`why` says what it is).  A file saved in another case is read,
// and its name kept, so a save goes back to it; of two that differ only
// in case neither is read.
bool read_file(Context& ctx, std::string& text, std::string& why) {
  ExistingName found = resolve_existing_name(ctx.plat.dos_path(ctx.config_path));
  if (found.ambiguous()) {
    why = "Which One? " + found.choices();
    return false;
  }
  if (!set_path(ctx, found.as_found(ctx.config_path))) return false;
  return read_own_file(found.path, OwnFile::kConfiguration, text, &why);
}

// The file's own name is at the end of its path: a path too long for
// its box keeps the end, so the box never names another file.
std::string path_to_fit(const Context& ctx, size_t room) {
  std::string shown = shown_folder(ctx, ctx.config_path);
  if (shown.size() <= room) return shown;
  return "..." + shown.substr(shown.size() - (room - 3));
}

void error_window(Context& ctx, const std::string& why) {
  bool colour = colour_display(ctx);
  set_colour(ctx, colour ? 15 : 0, colour ? 4 : 7);
  int w = win_open(ctx, 7, 8, 13, 72, 0);
  write_text_at(ctx, 9, 13, ("Error Opening " + path_to_fit(ctx, 44)).c_str());
  write_text_at(ctx, 10, 13, why.substr(0, 58).c_str());
  write_text_at(ctx, 11, 13, "Previous Settings Not Changed!");
  pause_quarters(ctx, 8);
  if (w >= 0) win_close(ctx, w);
  set_colour(ctx, ctx.settings.fore_colour, ctx.settings.back_colour);
}

void write_label(Context& ctx, const std::string& label) {
  int fg, bg;
  status_colours(ctx, fg, bg);
  set_colour(ctx, fg, bg);
  write_text_at(ctx, 1, 72, label.c_str());
  set_colour(ctx, ctx.settings.fore_colour, ctx.settings.back_colour);
}

void apply_colours(Context& ctx, const PendingConfig& p) {
  SessionSettings& s = ctx.settings;
  if (p.bold_colour >= 0) s.bold_colour = static_cast<uint16_t>(p.bold_colour);
  if (p.normal_colour < 0) return;
  (ctx.term.reverse_screen ? s.back_colour : s.fore_colour) =
      static_cast<uint16_t>(p.normal_colour);
  if (s.bold_colour == p.normal_colour) s.bold_colour = 0;
  underline_on(ctx);
  compute_text_colours(ctx);
}

bool runs_a_program(const std::string& spec) { return line_runs_program(spec); }

// Shows the command a file picked by itself would run; true on Y.
bool user_allows(Context& ctx, const std::string& spec) {
  bool colour = colour_display(ctx);
  set_colour(ctx, colour ? 15 : 0, colour ? 4 : 7);
  int w = win_open(ctx, 7, 3, 13, 78, 1);
  std::string name = path_to_fit(ctx, 42);
  std::string command(line_spec_rest(spec));
  if (command.size() > 70) command = command.substr(0, 67) + "...";
  write_text_at(ctx, 8, 5, (name + " runs this program as its line:").c_str());
  write_text_at(ctx, 10, 5, command.c_str());
  write_text_at(ctx, 12, 5, "Run it (Y/N)? ");
  KeyCode k = 0;
  while ((k = kbd_get_key(ctx)) != 0) {
    uint8_t c = static_cast<uint8_t>(k & 0xFF);
    if (c == 'y' || c == 'Y' || c == 'n' || c == 'N' || k == keys::kEsc) break;
  }
  if (w >= 0) win_close(ctx, w);
  set_colour(ctx, ctx.settings.fore_colour, ctx.settings.back_colour);
  return (k & 0xFF) == 'y' || (k & 0xFF) == 'Y';
}

// LINE= names the line of the configured port.  A program named there by
// a file the user never chose runs only when the user allows it.
void apply_line_spec(Context& ctx) {
  const std::string& spec = ctx.config.line_spec;
  if (spec.empty()) return;
  ConfigState& c = ctx.config;
  if (c.line_unconfirmed && runs_a_program(spec)) {
    if (spec == c.declined_line || !user_allows(ctx, spec)) {
      c.declined_line = spec;
      return;
    }
    c.line_unconfirmed = false;
  }
  std::string error;
  int index = port_index(ctx.settings.port_base);
  if (ctx.plat.set_line(index, spec, error)) {
    ctx.com_count = static_cast<uint16_t>(ctx.plat.com_count());
    // A speed named with the path is the session's, unless the command
    // line fixed the port (then the line is not this one).
    if (ctx.plat.line_spec(index) == spec) apply_spec_format(ctx.settings, spec);
    return;
  }
  std::string text = "COM" + std::to_string(index + 1) + ": " + error;
  message_box(ctx, text.c_str());
}

// A login file under the session screen's name would be painted as the
// screen at the next start, replaced by Suspend and removed at Exit.
void refuse_screen_named_login(Context& ctx) {
  char* login = ctx.settings.login_file;
  if (!login[0] || !names_session_screen(login, ctx.config_path)) return;
  message_box(ctx,
              (std::string("LOGIN=") + login + " is the session screen's name: not used").c_str());
  login[0] = 0;
}

// Step 6: reset, read, then what waits for the end of the file.
void read_into_settings(Context& ctx, const std::string& text, int pending_status) {
  SessionSettings& s = ctx.settings;
  reset_for_load(s);
  if (ctx.commands.forget_selected_number) ctx.commands.forget_selected_number(ctx);
  designate(ctx, ctx.charsets.gl_index, kSetAscii);
  PendingConfig p;
  p.status_line_on = pending_status;
  ReaderOptions opt;
  opt.colour_adapter = colour_display(ctx);
  apply_config_text(text, s, p, opt);
  if (ctx.config.utf8_forced) s.utf8 = 1;
  // Before LINE= opens: its program is started in the locale this asks for.
  ctx.plat.set_line_utf8(s.utf8 != 0);
  apply_colours(ctx, p);
  std::string label = session_label(s, ctx.config_path);
  if (p.status_line_on != s.status_line_on) draw_status_line(ctx, p.status_line_on);
  if (s.status_line_on) write_label(ctx, label);
  ctx.config.line_spec = p.line_spec;
  refuse_screen_named_login(ctx);
  apply_line_spec(ctx);
}

enum class Choice { kRead, kSkip, kCancel };

// Steps 3 and 4: which file an interactive load reads.
Choice choose_file(Context& ctx) {
  const ConfigState& c = ctx.config;
  if (c.files.empty()) {
    std::string fallback = in_config_dir(ctx, "DEFAULT.VT");
    if (!fallback.empty() && set_path(ctx, fallback)) {
      std::string p = resolve_existing_name(ctx.plat.dos_path(ctx.config_path)).path;
      if (file_exists(p)) {
        ctx.config.line_unconfirmed = true;
        return Choice::kRead;
      }
    }
    set_text(ctx.config_path, "DEFAULT.VT");
    if (ctx.settings.status_line_on) write_label(ctx, std::string(8, ' '));
    return Choice::kSkip;
  }
  bool alone = c.files.size() == 1;
  int i = alone ? 0 : select_configuration(ctx);
  if (i < 0) return ctx.serial.line_ready ? Choice::kCancel : Choice::kSkip;
  ctx.config.line_unconfirmed = alone;
  std::string name = c.files[i];
  if (c.files_in_config_dir) name = in_config_dir(ctx, name);
  return set_path(ctx, name) ? Choice::kRead : Choice::kSkip;
}

}  // namespace

void show_session_label(Context& ctx) {
  if (ctx.settings.status_line_on) write_label(ctx, session_label(ctx.settings, ctx.config_path));
}

int load_configuration(Context& ctx, int interactive) {
  int pending_status = ctx.settings.status_line_on;
  uint16_t previous_base = ctx.settings.port_base;
  int line, col;
  get_cursor(ctx, line, col);
  bool was_visible = !ctx.plat.cursor_hidden();
  cursor_hide(ctx);
  bool starting = !ctx.serial.line_ready;
  if (starting && !ctx.config_path[0]) set_text(ctx.config_path, "DEFAULT.VT");
  if (!starting && interactive) list_configuration_files(ctx);
  char previous_path[sizeof ctx.config_path];
  std::memcpy(previous_path, ctx.config_path, sizeof previous_path);
  Choice choice = interactive ? choose_file(ctx) : Choice::kRead;
  int result = 1;
  if (choice == Choice::kCancel) {
    result = 0;
  } else if (choice == Choice::kRead) {
    std::string text, why;
    if (read_file(ctx, text, why)) {
      read_into_settings(ctx, text, pending_status);
      ctx.config.loaded = true;
    } else {
      error_window(ctx, why);
      // The settings stay those of the previous file, and so does its name.
      if (!starting) std::memcpy(ctx.config_path, previous_path, sizeof previous_path);
      result = starting ? 1 : 0;
    }
  }
  if (result) comm_hand_over_port(ctx, previous_base);  // step 7: the configured port
  set_cursor(ctx, line, col);
  if (was_visible) cursor_show(ctx);
  return result;
}

}  // namespace orn
