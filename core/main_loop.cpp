// The main loop takes one received byte per pass, then one key; a key is a
// local command from the table or goes to the host.  When neither is
// waiting it blocks in the platform until one is.
#include "core/program.h"
#include "keyboard/send_key.h"
#include "serial/comm.h"
#include "terminal/terminal.h"
#include "ui/screen.h"

namespace orn {

namespace {

// A local command; returns 0 or the next key to dispatch (a menu's
// neighbour).
using Command = KeyCode (*)(Context&);

KeyCode toggle_auto_print(Context& ctx) {
  if (ctx.printer_count == 0 || ctx.printer.print_control) return 0;
  ctx.printer.auto_print ^= 1;
  if (!ctx.printer.auto_print) print_flush(ctx);
  return 0;
}

struct LocalKey {
  KeyCode key;
  Command command;  // nullptr: the key is kept, but its tool is not built yet
};

// Keys kept for the menus, the help viewer, the keyboard map and the
// status line do nothing until those tools exist.
constexpr LocalKey kLocalKeys[] = {
    {0x2D00, nullptr},            // Alt-X: system menu
    {0x2100, nullptr},            // Alt-F: file menu
    {0x1F00, nullptr},            // Alt-S: settings menu
    {0x3200, nullptr},            // Alt-M: modem menu
    {0x2300, nullptr},            // Alt-H: help viewer
    {0x2500, nullptr},            // Alt-K: keyboard map
    {0x2600, nullptr},              // Alt-L: status line
    {0x1900, &toggle_auto_print},   // Alt-P
};

const LocalKey* find_local(KeyCode key) {
  for (const LocalKey& k : kLocalKeys)
    if (k.key == key) return &k;
  return nullptr;
}

}  // namespace

void dispatch_key(Context& ctx, KeyCode key) {
  while (key) {
    ctx.key_code = key;
    ctx.key_scan = static_cast<uint8_t>(key >> 8);
    ctx.key_char = static_cast<uint8_t>(key & 0xFF);
    const LocalKey* local = find_local(key);
    if (!local) {
      send_key(ctx, key);
      return;
    }
    key = local->command ? local->command(ctx) : 0;
  }
}

void main_loop(Context& ctx) {
  for (;;) {
    if (ctx.exit_requested || ctx.plat.quit_requested()) return;
    bool busy = false;
    if (ctx.serial.ring.count > 0) {
      term_receive(ctx, static_cast<uint8_t>(comm_read_byte(ctx)));
      busy = true;
    }
    if (kbd_key_ready(ctx)) {
      dispatch_key(ctx, kbd_get_key(ctx));
      busy = true;
    }
    if (!busy && !ctx.plat.wait(kForever)) return;
  }
}

}  // namespace orn
