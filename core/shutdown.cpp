// Shutdown in its fixed order: ports masked and vectors given back, DTR
// dropped unless suspended, capture file closed, printer flushed, buffers freed, the keyboard
// vector restored, the display given back.
#include "core/program.h"
#include "core/session_screen.h"
#include "serial/comm.h"
#include "serial/serial_state.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "tools/capture.h"
#include "ui/display_state.h"
#include "ui/screen.h"

namespace orn {

void shutdown(Context& ctx) {
  ctx.plat.keep_line_on_exit(!ctx.drop_dtr_on_exit);
  comm_close_port(ctx, ctx.drop_dtr_on_exit);
  if (ctx.com_count >= 2) {
    ctx.settings.port_base = ctx.settings.port_base == kCom1Base ? kCom2Base : kCom1Base;
    if (ctx.serial.irq_enabled[port_index(ctx.settings.port_base)])
      comm_close_port(ctx, ctx.drop_dtr_on_exit);
  }
  capture_close(ctx);
  if (ctx.printer.auto_print || ctx.printer.print_control) print_flush(ctx);
  if (ctx.config_path[0]) save_session_screen(ctx, ctx.config_path);
  ctx.free_buffers();
  if (ctx.display.display_class != kMCGA) remove_keyboard_hook(ctx);
  cursor_hide(ctx);
  pause_quarters(ctx, 2);
  set_colour(ctx, 7, 0);
  clear_screen(ctx);
  restore_display(ctx);
  ctx.settings.cursor_start_line = ctx.display.video_mode == 7 ? 11 : 6;
  set_screen_cursor(ctx, 24, 1);
  cursor_show(ctx);
  ctx.plat.present();
}

}  // namespace orn
