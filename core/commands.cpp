#include "core/commands.h"

#include "config/config_load.h"
#include "core/context.h"
#include "core/dos_shell.h"
#include "core/session_screen.h"
#include "dialer/dialer.h"
#include "tools/capture.h"
#include "tools/help_viewer.h"
#include "tools/screen_image.h"
#include "tools/text_upload.h"
#include "transfer/transfer_dialogs.h"
#include "ui/status_line.h"

namespace orn {

void wire_commands(Commands& c) {
  c.send_file = &send_file_dialog;
  c.receive_file = &receive_file_dialog;
  c.batch_send = &batch_send_dialog;
  c.batch_receive = &batch_receive_dialog;
  c.text_upload = &text_upload;
  c.capture_toggle = &capture_toggle;
  c.screen_image = &screen_image;
  c.dial = &dial;
  c.run_login_script = &run_login_script;
  c.select_number = &select_number;
  c.forget_selected_number = &forget_selected_number;
  c.dos_shell = &dos_shell;
  c.help = [](Context& ctx) { help_viewer(ctx); };
  c.save_session_screen = &save_session_screen;
  c.restore_session_screen = &restore_session_screen;
  c.reload_configuration = [](Context& ctx) { load_configuration(ctx, 0); };
  c.show_keys_held = &show_keys_held;
  c.show_line_format = &show_line_format;
  c.show_line_refused = &show_line_refused;
  c.zmodem_start_seen = [](Context& ctx) { ctx.zmodem_start_waiting = true; };
}

}  // namespace orn
