// The Modem pull-down: dial, run the login script, hang up, pick a number.
#include "core/context.h"
#include "serial/comm.h"
#include "ui/menus_pulldown.h"
#include "ui/screen.h"

namespace orn {

namespace {

// Supplies the Modem items as small actions that the shared engine calls with the open
// PullDownRun. Dialling, the script and hanging up close the window first and end the menu;
// picking a number runs over the open window and stays in it.
After dial_item(Context& ctx, PullDownRun& run) {
  run.close_and_pause();
  run.restore_cursor();
  if (ctx.commands.dial) ctx.commands.dial(ctx);
  pause_quarters(ctx, 1);
  // The command may leave the cursor elsewhere; storing it again makes the engine's last
  // restore_cursor keep that place.
  run.remember_cursor();
  return After::kLeave;
}

After script_item(Context& ctx, PullDownRun& run) {
  run.close_and_pause();
  run.restore_cursor();
  // The engine hid the cursor on opening, so it is shown for the script and hidden again
  // afterwards.
  cursor_show(ctx);
  if (ctx.commands.run_login_script) ctx.commands.run_login_script(ctx);
  cursor_hide(ctx);
  pause_quarters(ctx, 1);
  run.remember_cursor();
  return After::kLeave;
}

After hangup_item(Context& ctx, PullDownRun& run) {
  run.close_and_pause();
  comm_hangup(ctx);
  pause_quarters(ctx, 1);
  return After::kLeave;
}

After number_item(Context& ctx, PullDownRun& run) {
  if (ctx.commands.select_number) ctx.commands.select_number(ctx);
  pause_quarters(ctx, 1);
  return After::kStay;
}

constexpr MenuItem kItems[] = {
    {" Dial   ", &dial_item},
    {" Script ", &script_item},
    {" Hangup ", &hangup_item},
    {" Number ", &number_item},
};

constexpr MenuLetter kLetters[] = {{0x20, 0}, {0x1F, 1}, {0x23, 2}, {0x31, 3}};

constexpr PullDown kModemMenu{" Modem ", 24,     2,        24,          9,
                              33,        kItems, kLetters, keys::kAltS, keys::kAltX};

}  // namespace

KeyCode modem_menu(Context& ctx) { return run_pulldown(ctx, kModemMenu); }

}  // namespace orn
