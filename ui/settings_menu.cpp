// The Settings pull-down.  Esc programs the line with what the dialogs
// chose; Left and Right leave it as it was.
#include "config/config_load.h"
#include "config/config_state.h"
#include "core/context.h"
#include "serial/comm.h"
#include "serial/serial_state.h"
#include "ui/menus_pulldown.h"
#include "ui/screen.h"
#include "ui/settings.h"

namespace orn {

namespace {

template <void (*Dialog)(Context&)>
After stay(Context& ctx, PullDownRun&) {
  Dialog(ctx);
  return After::kStay;
}

After make_item(Context& ctx, PullDownRun&) {
  make_config_file(ctx);
  pause_quarters(ctx, 1);
  return After::kLeave;
}

// The session moves to the new configuration: the old one's screen file
// is written or removed, the new one's painted back.
After load_item(Context& ctx, PullDownRun& run) {
  char previous[sizeof ctx.config_path];
  set_text(previous, ctx.config_path);
  if (!load_configuration(ctx, 1)) return After::kStay;
  run.close();
  run.restore_cursor();
  if (ctx.commands.save_session_screen) ctx.commands.save_session_screen(ctx, previous);
  comm_setup_line(ctx);
  set_colour(ctx, ctx.settings.fore_colour, ctx.settings.back_colour);
  if (ctx.commands.restore_session_screen) ctx.commands.restore_session_screen(ctx);
  run.remember_cursor();
  return After::kLeave;
}

constexpr MenuItem kItems[] = {
    {" Terminal           ", &stay<&terminal_dialog>},
    {" Communications     ", &stay<&communications_dialog>},
    {" Function Keys      ", &stay<&function_keys_editor>},
    {" Make Config File   ", &make_item},
    {" Load Config File   ", &load_item},
};

constexpr MenuLetter kLetters[] = {{0x14, 0}, {0x2E, 1}, {0x21, 2}, {0x32, 3}, {0x26, 4}};

}  // namespace

void apply_line(Context& ctx) { comm_switch_port(ctx, ctx.config.pending_port); }

KeyCode settings_menu(Context& ctx) {
  // The title sits over the bar's own word, as the other titles do.
  static constexpr PullDown kSettingsMenu{
      " Settings ", 13, 2, 12, 10, 33, kItems, kLetters, keys::kAltF, keys::kAltM, &apply_line};
  ctx.config.pending_port = ctx.settings.port_base;
  return run_pulldown(ctx, kSettingsMenu);
}

}  // namespace orn
