// The square pull-down: Exit (asks first while a carrier is present),
// Suspend (ends keeping the line up; asks first when the line cannot outlive
// ORN), the DOS shell and Help.
#include "core/context.h"
#include "serial/line_state.h"
#include "ui/menus_pulldown.h"
#include "ui/prompts.h"

namespace orn {

namespace {

After exit_program(Context& ctx, PullDownRun&) {
  uint8_t answer = comm_carrier(ctx) ? ask_yes_no(ctx, "OK to End ORN Session (Y/N)") : 'Y';
  if (answer == 'Y') {
    ctx.drop_dtr_on_exit = 1;
    ctx.exit_requested = 1;
  }
  return After::kLeave;
}

// A program ORN started or a connection it made ends with ORN: the saved
// screen would come back without its host, so the user is asked first.
After suspend_program(Context& ctx, PullDownRun&) {
  if (!comm_line_outlives_program(ctx) && ask_yes_no(ctx, "Line Ends With ORN: Go On (Y/N)") != 'Y')
    return After::kLeave;
  ctx.drop_dtr_on_exit = 0;
  ctx.exit_requested = 1;
  return After::kLeave;
}

// The shell saves and gives back the whole screen, the pull-down included.
After dos(Context& ctx, PullDownRun&) {
  if (ctx.commands.dos_shell) ctx.commands.dos_shell(ctx);
  return After::kLeave;
}

After help(Context& ctx, PullDownRun&) {
  if (ctx.commands.help) ctx.commands.help(ctx);
  return After::kStay;
}

constexpr MenuItem kItems[] = {
    {" Exit    ", &exit_program},
    {" Suspend ", &suspend_program},
    {" DOS     ", &dos},
    {" Help    ", &help},
};

constexpr MenuLetter kLetters[] = {{0x12, 0}, {0x1F, 1}, {0x20, 2}, {0x23, 3}};

constexpr PullDown kSystemMenu{" \xFE ", 1,      2,        1,           9,
                               11,       kItems, kLetters, keys::kAltM, keys::kAltF};

}  // namespace

KeyCode system_menu(Context& ctx) { return run_pulldown(ctx, kSystemMenu); }

}  // namespace orn
