// The dialer: a Hayes modem is reset, switched to numeric result codes and
// told to dial; its numeric answers decide what happens next.
#include <cstdio>
#include <string>

#include "core/context.h"
#include "dialer/dialer.h"
#include "dialer/dialer_state.h"
#include "dialer/phone_entry.h"
#include "platform/ascii.h"
#include "platform/key_codes.h"
#include "platform/ticks.h"
#include "serial/comm.h"
#include "serial/comm_wait.h"
#include "serial/serial_state.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "ui/prompts.h"
#include "ui/scoped_window.h"
#include "ui/screen.h"

namespace orn {

namespace {

// Carries one dialling session from modem reset to login script. dial opens a window, checks the
// modem with reset_modem, picks a number and hands a DialRun to dial_until_done, which repeats
// call and lets the Outcome choose between stopping and redialling. The DialRun holds what must
// outlast a single call, such as the number and the count of attempts. The verdict goes back
// through ctx.online. Input is flushed before each wait for the modem, so that old bytes are not
// taken for its answer.
constexpr int kTop = 5, kLeft = 5, kBottom = 13, kRight = 50;
// A result ends at its CR, or after this long without another digit.
constexpr uint32_t kResultQuietTicks = 4;
// The longest numeric result (the 2400-bit/s CONNECT is "10").
constexpr size_t kResultDigits = 3;

enum class Outcome { kConnected, kCancelled, kFailed, kNoDialTone };

struct DialRun {
  Context& ctx;
  ScopedWindow& window;
  std::string number;  // the text dialled (up to the colon)
  // Counts calls over all numbers tried, not per number; a redial after a cancelled call sets it
  // back to 0.
  int attempts = 0;
  std::string result;  // the code that ended the last wait

  void text(int row, int col, const char* s) { write_text_at(ctx, row, col, s); }
  void clear() { win_clear(ctx, window.index()); }
  bool quitting() const { return ctx.plat.quit_requested(); }
};

void set_label_from(Context& ctx, const char* entry) {
  copy_field(ctx.dialer.host_label, sizeof ctx.dialer.host_label, entry_label(entry));
}

void send_init(Context& ctx) {
  uint8_t bytes[sizeof ctx.settings.modem_init + 1];
  size_t n = caret_decode(ctx.settings.modem_init, bytes, sizeof bytes);
  for (size_t i = 0; i < n; ++i) comm_send_byte(ctx, bytes[i]);
}

// The answer to ATQ0V0 is "0" after the echo of the command line.
bool modem_answers(Context& ctx) {
  int b;
  do b = comm_read_byte(ctx);
  while (b != kNoByte && b != '\r');
  // Running out of bytes before a CR leaves the ring empty, so a silent modem ends here as false.
  return !ctx.serial.ring.empty() && comm_read_byte(ctx) == '0';
}

bool reset_modem(DialRun& run) {
  Context& ctx = run.ctx;
  run.text(7, 10, "Initializing . . .");
  comm_hangup(ctx, script_running(ctx));
  pause_quarters(ctx, 1);
  comm_flush_input(ctx);
  if (ctx.settings.modem_init[0] && !ctx.dialer.init_sent) {
    send_init(ctx);
    pause_quarters(ctx, 2);
    // Drops the answer to the init string; left in the ring it would stand where modem_answers
    // expects the echo of ATQ0V0.
    comm_flush_input(ctx);
    ctx.dialer.init_sent = 1;
  }
  comm_send_string(ctx, "ATQ0V0\r");
  pause_quarters(ctx, 2);
  run.clear();
  if (modem_answers(ctx)) return true;
  if (!script_running(ctx)) {
    run.clear();
    run.text(7, 10, "No Response From Modem!");
    run.text(9, 10, "Press any key to continue:");
    kbd_get_key(ctx);
    pause_quarters(ctx, 1);
  }
  return false;
}

void show_call(DialRun& run) {
  const DialerState& d = run.ctx.dialer;
  const char* host = d.host_label[0]                   ? d.host_label
                     : run.ctx.settings.system_name[0] ? run.ctx.settings.system_name
                                                       : "(None)";
  char line[48];
  // Padded, so a shorter label or number covers a longer one before it.
  std::snprintf(line, sizeof line, "Host: %-34.34s", host);
  run.text(7, 10, line);
  std::string dialing = "Dialing " + run.number + " . . .";
  std::snprintf(line, sizeof line, "%-40.40s", dialing.c_str());
  run.text(9, 10, line);
  run.text(11, 10, "Press <Esc> to Cancel          ");
}

// A numeric result read whole from its first digit: a modem may send "1"
// and "0" apart, and that is 10, not 1 and a stray 0.
std::string read_result(Context& ctx, int first) {
  std::string code(1, static_cast<char>(first));
  while (code.size() < kResultDigits) {
    uint32_t quiet = comm_deadline(ctx, kResultQuietTicks);
    if (comm_wait_event(ctx, quiet, false) != WaitResult::kByte) break;
    // Peeked at first, so a byte that is neither digit nor CR stays for the caller. With "10" and
    // a CR, the first pass adds the 0, the second stops at the CR, and the CR is dropped below.
    int next = ctx.serial.ring.peek();
    if (next < '0' || next > '9') break;
    code += static_cast<char>(comm_read_byte(ctx));
  }
  if (!ctx.serial.ring.empty() && ctx.serial.ring.peek() == '\r') comm_read_byte(ctx);
  return code;
}

// Waits dial_wait seconds for the modem's verdict.
Outcome await_result(DialRun& run) {
  Context& ctx = run.ctx;
  int wait = ctx.settings.dial_wait > 0 ? ctx.settings.dial_wait : 0;
  // One deadline covers the whole wait: keys, stray bytes and codes that decide nothing do not
  // extend it. A dial_wait of 30 gives 120 quarters.
  uint32_t deadline = comm_deadline(ctx, ticks_from_quarters(wait * 4));
  for (;;) {
    WaitResult w = comm_wait_event(ctx, deadline);
    if (w == WaitResult::kTimeout || w == WaitResult::kQuit) return Outcome::kFailed;
    if (w == WaitResult::kKey) {
      if (kbd_get_key(ctx) != keys::kEsc) continue;
      // A character sent while a Hayes modem is dialling makes it give up the call; the pause and
      // flush then remove its answer.
      comm_send_byte(ctx, '\r');
      pause_quarters(ctx, 1);
      comm_flush_input(ctx);
      return Outcome::kCancelled;
    }
    int b = comm_read_byte(ctx);
    if (b < '0' || b > '9') continue;
    run.result = read_result(ctx, b);
    // The first digit alone decides, so "10" connects by its 1, while the whole code is kept for
    // follow_speed. A code starting with 0, 2, 4, 8 or 9 matches no test and the loop waits on.
    if (b == '1' || b == '5') {
      ctx.online = 1;
      return Outcome::kConnected;
    }
    if (b == '3' || b == '7') return Outcome::kFailed;
    if (b == '6') return Outcome::kNoDialTone;
  }
}

Outcome call(DialRun& run) {
  Context& ctx = run.ctx;
  show_call(run);
  comm_send_string(ctx, ctx.settings.dial_pulse == 1 ? "ATDP" : "ATDT");
  comm_send_string(ctx, (entry_digits(run.number.c_str()) + "\r").c_str());
  // The modem echoes the command, and the echoed digits would pass for result codes: the first 5
  // of 555 would count as a connection. The echo gets half a second to arrive and is thrown away
  // before await_result reads.
  pause_quarters(ctx, 2);
  comm_flush_input(ctx);
  ++run.attempts;
  ctx.online = 0;
  run.result.clear();
  return await_result(run);
}

// The speed the CONNECT code reports: 5 is 1200, 10 is 2400, a lone 1 is
// 300; any other CONNECT leaves the speed alone.
void follow_speed(Context& ctx, const std::string& result) {
  struct Connect {
    const char* code;
    uint32_t bps;
  };
  static constexpr Connect kConnects[] = {{"1", 300}, {"5", 1200}, {"10", 2400}};
  for (const Connect& c : kConnects)
    if (result == c.code && ctx.settings.speed_bps != c.bps) {
      ctx.settings.speed_bps = c.bps;
      comm_setup_line(ctx);
    }
}

// The speed a call runs at, where the line has one.
std::string connected_text(const Context& ctx) {
  std::string text = comm_line_lossless(ctx)
                         ? "Connected."
                         : "Connected at " + std::to_string(ctx.settings.speed_bps) + " baud";
  text.resize(39, ' ');
  return text;
}

void connected(DialRun& run) {
  Context& ctx = run.ctx;
  follow_speed(ctx, run.result);
  run.text(9, 10, connected_text(ctx).c_str());
  // True from the tenth call on, as call has already counted this one.
  bool long_redial = run.attempts > 9;
  if (long_redial) {
    console_put(ctx, ascii::kBel);
    pause_quarters(ctx, 2);
    console_put(ctx, ascii::kBel);
  }
  if (long_redial && !ctx.settings.login_file[0]) {
    // Nobody may be watching: a call not acknowledged in a minute is
    // hung up again.
    run.text(11, 10, "Press Any Key to Continue:             ");
    set_screen_cursor(ctx, 11, 37);
    if (comm_sleep(ctx, ticks_from_quarters(240))) {
      kbd_get_key(ctx);
    } else {
      comm_hangup(ctx, script_running(ctx));
    }
    return;
  }
  run.text(11, 10, "                                       ");
  pause_quarters(ctx, 6);
}

// After a cancelled call; true to dial the same number again.
bool redial_after_cancel(DialRun& run) {
  run.text(11, 10, "Cancelled! Re-dial (Y/N)?");
  set_screen_cursor(run.ctx, 11, 36);
  char c = ascii_upper(static_cast<char>(kbd_get_key(run.ctx) & 0xFF));
  if (c != 'Y') return false;
  run.attempts = 0;
  return true;
}

void no_dial_tone(DialRun& run) {
  run.clear();
  pause_quarters(run.ctx, 1);
  run.text(7, 10, "No Dial Tone!");
  run.text(11, 10, "Press any key to continue:");
  set_screen_cursor(run.ctx, 11, 38);
  kbd_get_key(run.ctx);
}

// After a failed call; true to dial again (run.number says what).
bool redial_after_failure(DialRun& run) {
  Context& ctx = run.ctx;
  comm_hangup(ctx, script_running(ctx));
  pause_quarters(ctx, 2);
  comm_flush_input(ctx);
  // The call just made is already counted, so a limit of 10 lets ten redials follow the first
  // call: the eleventh failure has attempts at 11 and ends the run.
  if (ctx.dialer.redial_limit != 0 && run.attempts > ctx.dialer.redial_limit) return false;
  if (!ctx.dialer.selected_number[0] && next_number(ctx, run.number)) return true;
  run.text(9, 10, "Waiting . . .                         ");
  run.text(11, 10, "Press Any Key to Quit          ");
  if (comm_sleep(ctx, ticks_from_quarters(41))) {
    kbd_get_key(ctx);
    pause_quarters(ctx, 1);
    return false;
  }
  run.clear();
  return true;
}

// A quit during the wait comes back as kFailed, so the line is still hung up before the loop ends.
void dial_until_done(DialRun& run) {
  while (!run.quitting()) {
    switch (call(run)) {
      case Outcome::kConnected:
        connected(run);
        return;
      case Outcome::kCancelled:
        if (!redial_after_cancel(run)) return;
        break;
      case Outcome::kNoDialTone:
        no_dial_tone(run);
        return;
      case Outcome::kFailed:
        if (!redial_after_failure(run)) return;
        break;
    }
  }
}

}  // namespace

std::string first_number(Context& ctx) {
  DialerState& d = ctx.dialer;
  d.current_number = 0;
  d.host_label[0] = 0;
  set_label_from(ctx, ctx.settings.phone_numbers[0]);
  return entry_number(ctx.settings.phone_numbers[0]);
}

// Steps through the ten entries in a ring. An empty entry closes the ring early: with entries 0 to
// 2 filled the order is 0, 1, 2, 0. When entry 1 is the empty one there is nothing to change to,
// and false leaves dest, the label and the current entry as they were.
bool next_number(Context& ctx, std::string& dest) {
  DialerState& d = ctx.dialer;
  int next = d.current_number + 1;
  if (next > 9) next = 0;
  if (!ctx.settings.phone_numbers[next][0]) {
    if (next == 1) return false;
    next = 0;
  }
  d.current_number = static_cast<uint16_t>(next);
  d.host_label[0] = 0;
  dest = entry_number(ctx.settings.phone_numbers[next]);
  set_label_from(ctx, ctx.settings.phone_numbers[next]);
  return true;
}

void dial(Context& ctx) {
  if (!ctx.settings.phone_numbers[0][0]) {
    message_box(ctx, "No Phone Number Specified!");
    return;
  }
  int line, col;
  get_cursor(ctx, line, col);
  if (ctx.term.cursor_visible) cursor_hide(ctx);
  bool colour = colour_display(ctx);
  set_colour(ctx, colour ? 11 : 0, colour ? 0 : 7);
  {
    // The braces end the window's life before the colours and cursor are restored and before a
    // login script can draw its own.
    ScopedWindow window(ctx, kTop, kLeft, kBottom, kRight, 0);
    if (!window.ok()) return;
    write_text_at(ctx, 5, 6, "ORN Dialer");
    DialRun run{ctx, window, {}};
    if (reset_modem(run)) {
      run.number = ctx.dialer.selected_number[0] ? std::string(ctx.dialer.selected_number)
                                                 : first_number(ctx);
      dial_until_done(run);
      // With a login file the bytes that followed the connection are kept, because the script may
      // wait for text the host has already sent.
      if (!ctx.online || !ctx.settings.login_file[0]) comm_flush_input(ctx);
    }
  }
  set_colour(ctx, ctx.settings.fore_colour, ctx.settings.back_colour);
  set_cursor(ctx, line, col);
  if (ctx.term.cursor_visible) cursor_show(ctx);
  // A dial made by a running script returns to that script; starting the login file here would
  // nest a second run inside it.
  if (ctx.online && ctx.settings.login_file[0] && !script_running(ctx)) run_login_script(ctx);
}

}  // namespace orn
