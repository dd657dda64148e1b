/*
 * Points each entry of a Commands table at the function that does the work, using small lambdas
 * where the signature differs or a little logic is needed.
 */
#include "core/commands.h"

#include "config/config_load.h"
#include "config/config_state.h"
#include "core/context.h"
#include "core/dos_shell.h"
#include "core/session_screen.h"
#include "dialer/dialer.h"
#include "tools/capture.h"
#include "tools/help_viewer.h"
#include "tools/screen_image.h"
#include "tools/text_upload.h"
#include "transfer/transfer_dialogs.h"
#include "transfer/transfer_protocols.h"
#include "ui/status_line.h"

namespace orn {

void wire_commands(Commands& c) {
  // An index below 0 or past the last row returns null and leaves `protocol` untouched, so a
  // caller can count up from 0 until null. The number handed back is the row's id, not its index.
  c.transfer_protocol_name = [](int index, int& protocol) -> const char* {
    auto rows = transfer_protocols();
    if (index < 0 || index >= static_cast<int>(rows.size())) return nullptr;
    protocol = rows[index].id;
    return rows[index].name;
  };
  // A number without a row in the protocol table opens no dialog.
  c.transfer = [](Context& ctx, int protocol, bool sending) {
    if (const TransferProtocol* row = transfer_protocol(protocol))
      transfer_dialog(ctx, *row, sending);
  };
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
  // A reread that fails says so once; later resets leave the file alone.
  c.reload_configuration = [](Context& ctx) {
    if (!load_configuration(ctx, 0)) ctx.config.loaded = false;
  };
  c.show_keys_held = &show_keys_held;
  c.show_line_format = &show_line_format;
  c.show_line_refused = &show_line_refused;
  // Just raises a flag, so the receive does not start in the middle of the caller's work.
  c.zmodem_start_seen = [](Context& ctx) { ctx.zmodem_start_waiting = true; };
}

}  // namespace orn
