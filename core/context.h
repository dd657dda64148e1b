// The one object that owns every program-wide record.  Modules take it
// explicitly; a test builds a fresh one over a TestMachine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "config/settings.h"
#include "core/commands.h"
#include "platform/platform.h"

namespace orn {

// Each room declares its own record; a module includes the state headers
// of the records it touches, so a change to one recompiles only its users.
struct ConfigState;
struct TerminalState;
struct CharsetState;
struct ParserState;
struct LevelState;
struct KeyboardModes;
struct PrinterState;
struct SerialState;
struct DisplayState;
struct WindowState;
struct ToolsState;
struct DialerState;
struct TransferState;
struct ContextRecords;

struct Context {
  explicit Context(Platform& p);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  Platform& plat;

  SessionSettings settings;

  // Storage of the rooms' records (context.cpp); declared before the
  // references so it is built first.
  std::unique_ptr<ContextRecords> records;

  ConfigState& config;
  TerminalState& term;
  CharsetState& charsets;
  ParserState& parser;
  LevelState& level;
  KeyboardModes& kbd;
  PrinterState& printer;
  SerialState& serial;
  DisplayState& display;
  WindowState& windows;
  ToolsState& tools;
  DialerState& dialer;
  TransferState& transfer;

  // Start-up, main loop and shutdown.
  uint16_t com_count = 0;
  uint16_t printer_count = 0;
  uint8_t exit_requested = 0;
  uint8_t drop_dtr_on_exit = 1;
  uint8_t numlock_state = 0;
  KeyCode key_code = 0;
  uint8_t key_scan = 0;
  uint8_t key_char = 0;
  Vector saved_keyboard_vector;
  char config_path[4096]{};
  std::string vtdir;

  // What lower rooms run in higher ones; empty until start-up wires the
  // program's own (a test may wire its own).
  Commands commands;

  // Flags shared between subsystems.
  uint8_t capture_on = 0;
  uint8_t online = 0;
  // Set by the zmodem_start_seen command; the main loop starts the receive.
  bool zmodem_start_waiting = false;

  // Buffers of start-up (RxRing storage and the protection map).
  bool allocate_buffers();
  void free_buffers();
};

}  // namespace orn
