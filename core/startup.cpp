// Start-up in its fixed order: equipment, display, start values, serial
// vectors, buffers, the configuration name, splash screen, keyboard hook,
// then the session (configuration loaded, line programmed, a suspended
// screen restored).
#include <cstring>

#include "config/config_dir.h"
#include "config/config_load.h"
#include "config/config_state.h"
#include "core/program.h"
#include "core/session_screen.h"
#include "dialer/dialer.h"
#include "platform/file_status.h"
#include "platform/host_dir.h"
#include "platform/host_files.h"
#include "serial/comm.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "ui/display_state.h"
#include "ui/hex_view.h"
#include "ui/screen.h"
#include "ui/status_line.h"

namespace orn {

namespace {

std::string with_extension(const std::string& name) {
  return name.find('.') == std::string::npos ? name + ".VT" : name;
}

// A suspended session comes back with its screen.  A session named on the
// command line without a saved screen dials, or runs its login script.
// Without a name the user picks the file and nothing starts by itself.
void start_session(Context& ctx, const LineOverrides& line) {
  int interactive = ctx.config_path[0] ? 0 : 1;
  if (interactive) draw_status_line(ctx, 1);
  load_configuration(ctx, interactive);
  apply_line_override(ctx, line);
  comm_setup_line(ctx);
  bool restored = restore_session_screen(ctx) != 0;
  if (interactive || restored) {
    cursor_show(ctx);
  } else if (ctx.settings.phone_numbers[0][0]) {
    dial(ctx);
  } else {
    cursor_show(ctx);
    if (ctx.settings.login_file[0]) run_login_script(ctx);
  }
}

void show_lock_indicators(Context& ctx) {
  if (ctx.settings.status_line_on != 1 || ctx.display.display_class == kMCGA) return;
  cursor_hide(ctx);
  int line, col;
  get_cursor(ctx, line, col);
  uint8_t attr = ctx.display.video_mode == 3 ? 0x30 : 0x70;
  uint8_t* v = ctx.plat.video();
  uint8_t flags = ctx.plat.shift_flags();
  if (flags & kShiftCaps) v[63 * 2] = 'C', v[63 * 2 + 1] = attr;
  if (flags & kShiftNum) v[64 * 2] = 'N', v[64 * 2 + 1] = attr;
  set_cursor(ctx, line, col);
  if (ctx.term.cursor_visible) cursor_show(ctx);
}

}  // namespace

void console_print(Context& ctx, const char* text) {
  Platform& p = ctx.plat;
  for (; *text; ++text) {
    uint8_t c = static_cast<uint8_t>(*text);
    int r = p.cursor_row(), col = p.cursor_col();
    if (c == 7) {
      p.beep();
    } else if (c == '\r') {
      p.bios_set_cursor(r, 0);
    } else if (c == '\n') {
      if (r == kScreenRows - 1)
        scroll_region(ctx, 1, 1, 25, 80, 1, 0);
      else
        p.bios_set_cursor(r + 1, col);
    } else {
      p.video()[(r * kScreenCols + col) * 2] = c;
      if (col < kScreenCols - 1) {
        p.bios_set_cursor(r, col + 1);
      } else {
        p.bios_set_cursor(r, 0);
        console_print(ctx, "\n");
      }
    }
  }
}

// A path cut to fit the name field would name another file, so one that
// does not fit is never tried.  A file saved in another case is taken
// under its own name; of two that differ only in case neither is.
bool try_config_path(Context& ctx, const std::string& path, std::string& ambiguous) {
  ExistingName found = resolve_existing_name(ctx.plat.dos_path(path));
  if (found.ambiguous()) ambiguous = found.choices();
  std::string named = found.as_found(path);
  if (named.size() >= sizeof ctx.config_path || found.ambiguous() || !is_regular_file(found.path))
    return false;
  set_text(ctx.config_path, named.c_str());
  return true;
}

bool resolve_config_name(Context& ctx, const std::string& arg, std::string& last_tried,
                         std::string& ambiguous, std::string* what) {
  std::string name = with_extension(arg);
  // The current folder first, then VT_DIR or, without it, the user's
  // configuration folder.
  std::string tries[2] = {name, in_config_dir(ctx, name)};
  std::string first_kind, first_named;
  for (const std::string& path : tries) {
    if (path.empty() || !ambiguous.empty()) continue;
    last_tried = path;
    if (try_config_path(ctx, path, ambiguous)) return true;
    std::string kind = what_is_there(ctx.plat.dos_path(path));
    if (first_kind.empty() && !kind.empty()) first_kind = kind, first_named = path;
  }
  if (ambiguous.empty() && !first_kind.empty()) {
    last_tried = first_named;
    if (what) *what = first_kind;
  }
  std::memset(ctx.config_path, 0, sizeof ctx.config_path);
  return false;
}

bool startup(Context& ctx, const std::string& config_arg, int& status, const LineOverrides& line) {
  status = 0;
  wire_commands(ctx.commands);
  // Every host has the keyboard and processor ORN needs, so start-up has
  // no hardware warning to print.
  ctx.com_count = static_cast<uint16_t>(ctx.plat.com_count());
  ctx.printer_count = static_cast<uint16_t>(ctx.plat.printer_count());
  if (ctx.com_count == 0) {
    console_print(ctx, "\r\nYour computer has no COM ports installed!\r\n\r\n");
    return false;
  }
  detect_display(ctx);
  ctx.vtdir = ctx.plat.getenv("VT_DIR");
  ctx.config.user_dir = user_config_dir(ctx.plat);
  reset_settings(ctx.settings);
  // Before the first byte is read: what the host says at once is UTF-8 too.
  if (line.utf8) {
    ctx.config.utf8_forced = true;
    ctx.settings.utf8 = 1;
  }
  term_init(ctx);
  hex_view_listen(ctx);
  comm_save_vectors(ctx, ctx.com_count);
  list_configuration_files(ctx);
  if (!ctx.allocate_buffers()) {
    console_print(ctx, "Memory Allocation Error!\r\n");
    return false;
  }
  if (!config_arg.empty()) {
    std::string tried, ambiguous, what;
    if (!resolve_config_name(ctx, config_arg, tried, ambiguous, &what)) {
      std::string msg = !ambiguous.empty() ? "\a'" + tried + "' Is Ambiguous: " + ambiguous + "\r\n"
                        : !what.empty()    ? "\a'" + tried + "': " + what + "\r\n"
                                           : "\a'" + tried + "' Does Not Exist!\r\n";
      console_print(ctx, msg.c_str());
      pause_quarters(ctx, 8);
    }
  }
  cursor_hide(ctx);
  comm_receive_early(ctx);
  splash_screen(ctx);
  if (ctx.display.display_class != kMCGA) install_keyboard_hook(ctx);
  start_session(ctx, line);
  show_lock_indicators(ctx);
  return true;
}

}  // namespace orn
