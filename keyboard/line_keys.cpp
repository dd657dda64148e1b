/*
 * Flips one keyboard setting in place and at once redraws the line state, so that the screen
 * agrees with what the next key will send.
 */
#include "keyboard/line_keys.h"

#include "core/context.h"
#include "platform/ascii.h"
#include "terminal/terminal_state.h"
#include "ui/status_line.h"

namespace orn {

KeyCode toggle_local_echo(Context& ctx) {
  ctx.kbd.local_echo ^= 1;
  draw_line_state(ctx);
  return 0;
}

KeyCode toggle_enter_code(Context& ctx) {
  uint8_t& code = ctx.settings.enter_code;
  // A value other than LF becomes LF.
  code = code == ascii::kLf ? ascii::kCr : ascii::kLf;
  draw_line_state(ctx);
  return 0;
}

KeyCode toggle_backspace_code(Context& ctx) {
  uint8_t& code = ctx.settings.backspace_code;
  code = code == ascii::kBs ? ascii::kDel : ascii::kBs;
  draw_line_state(ctx);
  return 0;
}

}  // namespace orn
