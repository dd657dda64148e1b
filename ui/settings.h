// The Settings pull-down and its dialogs: Terminal Configuration,
// Communications, Function Keys, Make Config File and Load Config File.
// They edit the session's settings in place; the line parameters reach the
// UART when the menu is left with Esc and at the end of Make Config File.
#pragma once

#include "platform/platform.h"

namespace orn {

struct Context;

// 0, or Alt-F / Alt-M for Left / Right.
KeyCode settings_menu(Context& ctx);
// The chosen port becomes port_base (handing the line over), then the line
// is programmed.
void apply_line(Context& ctx);

void terminal_dialog(Context& ctx);
void communications_dialog(Context& ctx);
void function_keys_editor(Context& ctx);
void make_config_file(Context& ctx);

}  // namespace orn
