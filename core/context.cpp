/*
 * Builds and tears down the state that a Context shares out. One heap block holds the subsystems'
 * records and the Context's references point into it, so its header needs only forward
 * declarations. The receive ring and the protection map are separate: allocate_buffers gets them
 * after construction, and the destructor releases them.
 */
#include "core/context.h"

#include <new>

#include "config/config_state.h"
#include "dialer/dialer_state.h"
#include "serial/serial_state.h"
#include "terminal/terminal_state.h"
#include "tools/tools_state.h"
#include "transfer/transfer_state.h"
#include "ui/display_state.h"
#include "ui/window_state.h"

namespace orn {

struct ContextRecords {
  ConfigState config;
  TerminalState term;
  CharsetState charsets;
  ParserState parser;
  LevelState level;
  KeyboardModes kbd;
  PrinterState printer;
  SerialState serial;
  DisplayState display;
  WindowState windows;
  ToolsState tools;
  DialerState dialer;
  TransferState transfer;
};

Context::Context(Platform& p)
    : plat(p),
      records(std::make_unique<ContextRecords>()),
      config(records->config),
      term(records->term),
      charsets(records->charsets),
      parser(records->parser),
      level(records->level),
      kbd(records->kbd),
      printer(records->printer),
      serial(records->serial),
      display(records->display),
      windows(records->windows),
      tools(records->tools),
      dialer(records->dialer),
      transfer(records->transfer) {
  reset_settings(settings);
}

Context::~Context() {
  plat.set_terminal_type({});  // the lines must not ask a context that is gone
  // Must run in the destructor's body, while the records that hold these buffers still exist.
  free_buffers();
}

// A repeated call allocates only what is absent; false means that at least one buffer is missing.
bool Context::allocate_buffers() {
  if (!serial.ring.allocated()) serial.ring.allocate();
  if (!term.protect_map) term.protect_map = new (std::nothrow) uint8_t[1920]();
  return serial.ring.allocated() && term.protect_map;
}

void Context::free_buffers() {
  serial.ring.release();
  delete[] term.protect_map;
  // Nulled so that a second call deletes nothing and allocate_buffers can allocate again.
  term.protect_map = nullptr;
}

}  // namespace orn
