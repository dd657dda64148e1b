// The commands lower rooms run in higher ones, so no room links a room
// built on it: the menus start the tools, transfers, dialer and shell, the
// Settings menu keeps the session screen, the terminal's full reset
// reads the configuration again, a configuration read drops the dialer's
// picked number, the line shows on row 1 that typed bytes
// wait behind the host's XOFF and the speed it was set to, and the terminal asks for a ZMODEM
// receive when it sees a sender start.  A context starts with none: start-up wires the program's
// own (wire_commands), a test may wire its own, and a caller skips a command that is not wired, so
// a lower room's tests need nothing above it.
#pragma once

namespace orn {

struct Context;

// Protocol numbers, the transfer commands' argument.
constexpr int kProtoKermit = 1, kProtoXmodem = 2, kProtoYmodem = 3, kProtoZmodem = 4;

struct Commands {
  // The protocol table as the File menu walks it: the name of row `index`
  // ("Kermit") and its number in `protocol`; null past the last row.
  const char* (*transfer_protocol_name)(int index, int& protocol) = nullptr;
  // The transfer dialog of `protocol` in one direction.
  void (*transfer)(Context&, int protocol, bool sending) = nullptr;
  void (*text_upload)(Context&) = nullptr;
  void (*capture_toggle)(Context&) = nullptr;
  void (*screen_image)(Context&) = nullptr;
  void (*dial)(Context&) = nullptr;
  void (*run_login_script)(Context&) = nullptr;
  bool (*select_number)(Context&) = nullptr;
  void (*forget_selected_number)(Context&) = nullptr;
  void (*dos_shell)(Context&) = nullptr;
  void (*help)(Context&) = nullptr;
  void (*save_session_screen)(Context&, const char* config_path) = nullptr;
  int (*restore_session_screen)(Context&) = nullptr;
  void (*reload_configuration)(Context&) = nullptr;
  void (*show_keys_held)(Context&, bool held) = nullptr;
  // The line was programmed anew: row 1 shows its speed and format.
  void (*show_line_format)(Context&) = nullptr;
  // The line refused the speed `bps` (the device's words in `why`) and
  // runs on at the one it had.
  void (*show_line_refused)(Context&, long bps, const char* why) = nullptr;
  // A ZMODEM sender's first header was taken from the line; the main loop
  // starts the receive on its next pass.
  void (*zmodem_start_seen)(Context&) = nullptr;
};

void wire_commands(Commands& c);

}  // namespace orn
