// COMSPEC names the interpreter, else $SHELL, else /bin/sh (the platform
// chooses).  Its result is ignored; one that cannot start simply returns.
#include "core/dos_shell.h"

#include <memory>
#include <new>

#include "core/context.h"
#include "terminal/terminal.h"
#include "tools/capture.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace orn {

void dos_shell(Context& ctx) {
  int line, col;
  get_cursor(ctx, line, col);
  // Without room for the screen there is nothing to come back to.
  std::unique_ptr<uint8_t[]> saved(new (std::nothrow) uint8_t[kVideoBytes]);
  if (!saved) return;
  copy_rect(ctx, 1, 1, kScreenRows, kScreenCols, saved.get(), 0);
  set_colour(ctx, 7, 0);
  clear_screen(ctx);
  set_screen_cursor(ctx, 1, 1);
  cursor_show(ctx);
  restore_display(ctx);
  pause_quarters(ctx, 2);

  capture_flush(ctx);  // the log is whole for whoever looks at it there
  ctx.plat.release_terminal();
  ctx.plat.run_command("");
  ctx.plat.reclaim_terminal();

  cursor_hide(ctx);
  set_colour(ctx, ctx.settings.fore_colour, ctx.settings.back_colour);
  clear_screen(ctx);
  detect_display(ctx);
  pause_quarters(ctx, 2);
  copy_rect(ctx, 1, 1, kScreenRows, kScreenCols, saved.get(), 1);
  set_cursor(ctx, line, col);
  pause_quarters(ctx, 2);
}

}  // namespace orn
