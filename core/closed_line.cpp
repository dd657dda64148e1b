/*
 * Keeps the online flag and row 1 in step with the line's state, and reopens a closed line once
 * the user has pressed Enter and answered yes.
 */
#include "core/closed_line.h"

#include <string>

#include "core/context.h"
#include "serial/line_state.h"
#include "serial/serial_state.h"
#include "ui/prompts.h"
#include "ui/status_line.h"

namespace orn {

void watch_line(Context& ctx) {
  if (!comm_note_line_state(ctx)) return;
  // Closing clears the flag; opening leaves it as it was.
  if (ctx.serial.line_closed) ctx.online = 0;
  draw_line_state(ctx);
}

void closed_line_key(Context& ctx, KeyCode key) {
  if (key != keys::kEnter && key != keys::kKeypadEnter) {
    ctx.plat.beep();
    return;
  }
  if (ask_yes_no(ctx, "Line Closed: Reopen It (Y/N)") != 'Y') return;
  std::string error;
  if (!comm_reopen_line(ctx, error)) {
    message_box(ctx, error.c_str());
    return;
  }
  watch_line(ctx);
}

}  // namespace orn
