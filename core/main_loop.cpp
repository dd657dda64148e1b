// The main loop hands the terminal one run of received bytes per pass,
// then takes one key; a key is a local command from the table or goes to
// the host, whatever sequence the terminal is in the middle of.  When
// neither is waiting it blocks in the platform until one is, or until an
// unfinished sequence is given up.
#include "core/closed_line.h"
#include "core/line_return.h"
#include "core/program.h"
#include "keyboard/keymap_screens.h"
#include "keyboard/line_keys.h"
#include "keyboard/send_key.h"
#include "platform/ticks.h"
#include "serial/comm.h"
#include "serial/serial_state.h"
#include "terminal/line_stamp.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "tools/capture.h"
#include "tools/help_viewer.h"
#include "tools/tools_state.h"
#include "transfer/transfer_dialogs.h"
#include "ui/hex_view.h"
#include "ui/menus.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "ui/scroll_view.h"
#include "ui/settings.h"
#include "ui/status_line.h"

namespace orn {

namespace {

// A local command; returns 0 or the next key to dispatch (a menu's
// neighbour).
using Command = KeyCode (*)(Context&);

KeyCode toggle_auto_print(Context& ctx) {
  if (ctx.printer_count == 0) {
    message_box(ctx, "No printer: start ORN with --printer FILE or --printer '|COMMAND'");
    return 0;
  }
  if (ctx.printer.print_control) return 0;
  ctx.printer.auto_print ^= 1;
  if (!ctx.printer.auto_print) print_flush(ctx);
  return 0;
}

// A full-screen tool runs with the cursor hidden and leaves the terminal's
// colours and cursor as they were.
template <void (*Tool)(Context&)>
KeyCode full_screen(Context& ctx) {
  cursor_hide(ctx);
  Tool(ctx);
  set_colour(ctx, ctx.settings.fore_colour, ctx.settings.back_colour);
  if (ctx.term.cursor_visible) cursor_show(ctx);
  return 0;
}

void help_tool(Context& ctx) { help_viewer(ctx); }

KeyCode toggle_status_line(Context& ctx) {
  draw_status_line(ctx, ctx.settings.status_line_on ? 0 : 1);
  return 0;
}

KeyCode toggle_timestamps(Context& ctx) {
  stamps_switch(ctx, !(ctx.settings.timestamps & kStampScreen));
  return 0;
}

KeyCode show_hex_view(Context& ctx) {
  hex_view_start(ctx);
  return 0;
}

struct LocalKey {
  KeyCode key;
  Command command;
};

constexpr LocalKey kLocalKeys[] = {
    {keys::kAltX, &system_menu},
    {keys::kAltF, &file_menu},
    {keys::kAltS, &settings_menu},
    {keys::kAltM, &modem_menu},
    {keys::kAltH, &full_screen<&help_tool>},
    {keys::kAltK, &full_screen<&show_keyboard_map>},
    {keys::kAltL, &toggle_status_line},
    {keys::kAltT, &toggle_timestamps},
    {keys::kAltV, &show_hex_view},
    {keys::kAltP, &toggle_auto_print},
    {keys::kAltE, &toggle_local_echo},
    {keys::kAltN, &toggle_enter_code},
    {keys::kAltB, &toggle_backspace_code},
};

const LocalKey* find_local(KeyCode key) {
  for (const LocalKey& k : kLocalKeys)
    if (k.key == key) return &k;
  return nullptr;
}

// A stalled line's drops are told by row 1 alone: its "Line Stalled" stays
// from the stall's second second until the line takes a byte again, across
// the drops.  A box per drop would stop the session and take a key.
void report_stalled_lines(Context& ctx) {
  for (int i = 0; i < ctx.com_count && i < 2; ++i) ctx.plat.take_line_dropped(i);
}

// An unfinished sequence is given up when the host sends nothing more
// within the byte time-out.  A line that may come back wakes the wait for
// its next try.
bool idle_wait(Context& ctx) {
  uint32_t deadline = earlier_deadline(line_return_deadline(ctx), capture_idle_deadline(ctx));
  return ctx.plat.wait(earlier_deadline(deadline, term_deadline(ctx)));
}

// Bytes that came after a sequence's deadline do not finish it.
void give_up_late_sequence(Context& ctx) {
  uint32_t d = term_deadline(ctx);
  if (d != kForever && ctx.serial.ring.empty() && deadline_passed(ctx.plat.tick_count(), d))
    term_time_out(ctx);
}

// One run from the ring, handed to the terminal and taken as far as it
// went: the tap and the flow control see every byte once.
void feed_terminal(Context& ctx) {
  const uint8_t* run = nullptr;
  size_t n = comm_peek_run(ctx, &run, kRingSize);
  comm_take_run(ctx, term_feed(ctx, run, n));
}

// What the main loop opens over the screen (a transfer's window, a
// message) is drawn on the live screen, so a view over it must go first.
void leave_views(Context& ctx) {
  hex_view_close(ctx);
  scroll_view_close(ctx);
}

// A host's full reset (here or while a script ran) reads the
// configuration again before the next byte is shown.
void reread_if_asked(Context& ctx) {
  if (!ctx.parser.reread_wanted) return;
  ctx.parser.reread_wanted = 0;
  if (ctx.commands.reload_configuration) ctx.commands.reload_configuration(ctx);
}

}  // namespace

void dispatch_key(Context& ctx, KeyCode key) {
  // The hex view takes its own keys and lets the rest go to the host while
  // it stays; ORN's own commands and a closed line's keys leave it first.
  if (hex_view_open(ctx)) {
    if (hex_view_key(ctx, key)) return;
    if (find_local(key) || ctx.serial.line_closed) hex_view_close(ctx);
  }
  // The scrollback takes its own keys; any other leaves it and goes on below.
  if (scroll_view_open(ctx) && scroll_view_key(ctx, key)) return;
  if (key == keys::kShiftPgUp && scroll_view_start(ctx)) return;
  while (key) {
    ctx.key_code = key;
    ctx.key_scan = key_scan(key);
    ctx.key_char = key_char(key);
    const LocalKey* local = find_local(key);
    if (!local) {
      if (ctx.serial.line_closed)
        closed_line_key(ctx, key);
      else
        send_key(ctx, key);
      return;
    }
    key = local->command(ctx);
  }
}

void main_loop(Context& ctx) {
  for (;;) {
    if (ctx.exit_requested || ctx.plat.quit_requested()) return;
    if (ctx.tools.capture_notice) {
      leave_views(ctx);
      capture_report_failure(ctx);
    }
    bool busy = false;
    give_up_late_sequence(ctx);
    reread_if_asked(ctx);
    if (!ctx.serial.ring.empty()) {
      feed_terminal(ctx);
      scroll_view_update(ctx, false);
      hex_view_update(ctx);
      busy = true;
    }
    if (ctx.zmodem_start_waiting) {
      ctx.zmodem_start_waiting = false;
      leave_views(ctx);
      zmodem_autostart_dialog(ctx);
    }
    if (kbd_key_ready(ctx)) {
      dispatch_key(ctx, kbd_get_key(ctx));
      busy = true;
    }
    if (busy) continue;
    watch_line(ctx);
    watch_line_return(ctx);
    report_stalled_lines(ctx);
    capture_on_idle(ctx);
    scroll_view_update(ctx, true);
    if (!idle_wait(ctx)) return;
  }
}

}  // namespace orn
