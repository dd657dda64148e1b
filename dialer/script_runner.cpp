// The login script runner: one command a line, labels and jumps, and an
// error policy (abort the run, or note the failure for if_err_goto).
#include "dialer/script_runner.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "config/session_screen_name.h"
#include "core/context.h"
#include "dialer/dialer.h"
#include "dialer/dialer_state.h"
#include "dialer/phone_entry.h"
#include "platform/host_dir.h"
#include "platform/host_files.h"
#include "platform/key_codes.h"
#include "platform/ticks.h"
#include "serial/comm.h"
#include "serial/comm_wait.h"
#include "terminal/terminal.h"
#include "transfer/received_file.h"
#include "transfer/run_transfer.h"
#include "ui/prompts.h"
#include "ui/scoped_window.h"
#include "ui/screen.h"

namespace orn {

namespace {

// Runs a login script one line at a time. run_login_script finds and reads the file,
// run_script_text marks a script as running, and run_lines parses each line and calls the handler
// that the command indexes in kHandlers. A handler answers kFail to have the severity applied:
// abort ends the run, continue sets error_flag for a later if_err_goto. A handler that ends the
// run itself sets ended and answers kNext, so that no second message follows. The ScriptRun
// carries position, line number and error state between lines.
constexpr int kAbort = 1;  // severity: 2 is continue

struct ScriptRun {
  Context& ctx;
  ScriptText text;
  ScriptLineBuf line;
  int line_number = 0;
  int severity = kAbort;
  // Stays set while later commands succeed, until a goto or a taken if_err_goto clears it.
  int error_flag = 0;
  bool ended = false;

  void abort_here() {
    char msg[40];
    std::snprintf(msg, sizeof msg, "Script Aborted at Line %d", line_number);
    message_box(ctx, msg);
    ended = true;
  }
};

enum class Step { kNext, kFail };
using Handler = Step (*)(ScriptRun&, int args);

Step pass(bool ok) { return ok ? Step::kNext : Step::kFail; }

Step do_cr(ScriptRun& r, int) {
  comm_send_byte(r.ctx, '\r');
  return Step::kNext;
}

// A script's break is longer than the Break key's.
constexpr int kScriptBreakQuarters = 3;

Step do_break(ScriptRun& r, int) {
  comm_send_break(r.ctx, kScriptBreakQuarters);
  return Step::kNext;
}

Step do_sync(ScriptRun& r, int args) {
  long n = scan_number(r.line, args);
  quiet_sync(r.ctx, n < 0 ? 5 : n);
  return Step::kNext;
}

Step do_severity(ScriptRun& r, int args) {
  if (int v = severity_argument(r.line, args)) r.severity = v;
  return Step::kNext;
}

// Reads from the first line to the label line; without one, an abort or a
// return to where the jump was made.
Step jump(ScriptRun& r, const std::string& label) {
  size_t pos = r.text.tell();
  int number = r.line_number;
  r.text.seek(0);
  r.line_number = 0;
  ScriptLineBuf line;
  while (r.text.next_line(line)) {
    ++r.line_number;
    if (is_label_line(line, label)) return Step::kNext;
  }
  if (r.severity == kAbort) {
    std::string msg = label + " Not Found, Script Aborting";
    message_box(r.ctx, msg.c_str());
    r.ended = true;
    return Step::kNext;
  }
  r.text.seek(pos);
  r.line_number = number;
  return Step::kNext;
}

Step do_if_err_goto(ScriptRun& r, int args) {
  std::string label = label_argument(r.line, args);
  if (label.empty() || !r.error_flag) return Step::kNext;
  // Cleared before the jump, so the same failure does not jump again at the next if_err_goto.
  r.error_flag = 0;
  return jump(r, label);
}

Step do_goto(ScriptRun& r, int args) {
  std::string label = label_argument(r.line, args);
  if (label.empty()) return Step::kNext;
  r.error_flag = 0;
  return jump(r, label);
}

Step do_type(ScriptRun& r, int args) {
  std::string text;
  if (scan_string(r.line, args, text)) send_script_string(r.ctx, text);
  return Step::kNext;
}

Step do_sleepuntil(ScriptRun& r, int args) {
  std::string hhmm;
  ClockArg a = clock_argument(r.line, args, hhmm);
  if (a == ClockArg::kMissing) return Step::kNext;
  if (a == ClockArg::kBad) return Step::kFail;
  Context& ctx = r.ctx;
  for (;;) {
    int m = ctx.plat.local_minutes();
    char now[8];
    std::snprintf(now, sizeof now, "%02d:%02d", m / 60 % 24, m % 60);
    // Tested for equality and not for later, so a time already past today is waited for until
    // tomorrow. Looking every 15 seconds gives about four looks a minute, so the minute is not
    // stepped over.
    if (hhmm == now || ctx.plat.quit_requested()) return Step::kNext;
    if (comm_sleep(ctx, ticks_from_seconds(15)) && kbd_get_key(ctx) == keys::kEsc) {
      r.abort_here();
      return Step::kNext;
    }
  }
}

Step do_dial(ScriptRun& r, int args) {
  Context& ctx = r.ctx;
  if (ctx.online) return Step::kNext;
  long limit = scan_number(r.line, args);
  // No number, 0 and anything above 65535 become 10, since 0 in redial_limit would mean no limit.
  // The count has to stand before the quoted number, as scan_number stops at the quote: dial 3
  // "555" gives 3.
  ctx.dialer.redial_limit = static_cast<uint16_t>(limit < 1 || limit > 0xFFFF ? 10 : limit);
  std::string number;
  bool chosen = scan_string(r.line, args, number) && !number.empty();
  if (chosen) copy_field(ctx.dialer.selected_number, sizeof ctx.dialer.selected_number, number);
  dial(ctx);
  // The limit and the number belong to this command alone; left set they would bind a later dial
  // from outside the script.
  ctx.dialer.redial_limit = 0;
  if (chosen) ctx.dialer.selected_number[0] = 0;
  return pass(ctx.online != 0);
}

Step do_hangup(ScriptRun& r, int) {
  comm_hangup(r.ctx, true);
  return Step::kNext;
}

// A plain wait shows nothing; Esc is the way out of a long one.
bool pause_seconds(ScriptRun& r, long seconds) {
  Context& ctx = r.ctx;
  // The deadline is set once and each sleep gets only the time left, so keys other than Esc do not
  // lengthen the wait.
  uint32_t deadline = comm_deadline(ctx, ticks_from_seconds(static_cast<uint32_t>(seconds)));
  while (!comm_deadline_passed(ctx, deadline) && !ctx.plat.quit_requested()) {
    uint32_t left = ticks_left(ctx.plat.tick_count(), deadline);
    if (comm_sleep(ctx, left) && kbd_get_key(ctx) == keys::kEsc) return false;
  }
  return true;
}

Step do_wait(ScriptRun& r, int args) {
  long n = scan_number(r.line, args);
  if (n < 0) n = 10;
  std::string text;
  if (!scan_string(r.line, args, text)) {
    // Esc here ends the run whatever the severity, since abort_here is called directly and the
    // step answers kNext.
    if (!pause_seconds(r, n > 1000000 ? 1000000 : n)) r.abort_here();
    return Step::kNext;
  }
  if (text.empty()) return Step::kNext;
  return pass(wait_for_text(r.ctx, text, n));
}

// Each part is looked for after the one before it: loop 3 "AT" 5 "OK" sends AT up to 3 times and
// gives OK 5 seconds. Either number may be left out and is then 10; without a second string the
// line does nothing.
Step do_loop(ScriptRun& r, int args) {
  int end = args;
  long tries = scan_number(r.line, args);
  std::string send, expect;
  if (!scan_string(r.line, args, send, &end)) return Step::kNext;
  int after = end;
  long seconds = scan_number(r.line, after);
  if (!scan_string(r.line, after, expect) || expect.empty()) return Step::kNext;
  return pass(
      send_and_wait(r.ctx, send, tries < 0 ? 10 : tries, expect, seconds < 0 ? 10 : seconds));
}

Step do_keyboard(ScriptRun& r, int args) {
  std::string prompt;
  if (!scan_string(r.line, args, prompt)) return Step::kNext;
  Context& ctx = r.ctx;
  int line, col;
  get_cursor(ctx, line, col);
  cursor_hide(ctx);
  bool colour = colour_display(ctx);
  set_colour(ctx, 0, colour ? 14 : 7);
  // Leaves room for the prompt, which starts at column 10: one of 30 characters puts the right
  // edge at 50 and the cursor at column 40. The limits keep a long one on an 80-column screen.
  int right = static_cast<int>(prompt.size()) + 20;
  {
    ScopedWindow window(ctx, 5, 5, 11, right > 80 ? 80 : right, 0);
    pause_quarters(ctx, 1);
    write_text_at(ctx, 8, 10, prompt.c_str());
    int at = 10 + static_cast<int>(prompt.size());
    set_screen_cursor(ctx, 8, at > 79 ? 79 : at);
    cursor_show(ctx);
    for (;;) {
      KeyCode k = kbd_get_key(ctx);
      // The test comes before the send, so the key that closes the window does not go to the line;
      // a script that wants a CR sent uses cr.
      if (k == 0 || (k >> 8) == 0x1C || k == keys::kKeypadEnter) break;
      comm_send_byte(ctx, static_cast<uint8_t>(k & 0xFF));
    }
    cursor_hide(ctx);
    pause_quarters(ctx, 1);
  }
  set_colour(ctx, ctx.settings.fore_colour, ctx.settings.back_colour);
  set_cursor(ctx, line, col);
  cursor_show(ctx);
  return Step::kNext;
}

// A file name is the rest of the line; blanks at its end are not part of it.
std::string file_argument(ScriptRun& r, int args) {
  std::string name = rest_of_line(r.line, args);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// A transfer passes only when every file went whole; the script shows no
// panel.
Step transfer(ScriptRun& r, int protocol, bool sending, TransferJob job) {
  job.quiet = true;
  return pass(run_transfer(r.ctx, protocol, sending, job).done);
}

Step do_ksend(ScriptRun& r, int args) {
  std::string pattern = file_argument(r, args);
  if (pattern.empty()) return Step::kNext;
  return transfer(r, kProtoKermit, true, {.name = pattern});
}

Step do_krecv(ScriptRun& r, int) { return transfer(r, kProtoKermit, false, {}); }

Step do_xsend(ScriptRun& r, int args) {
  std::string name = file_argument(r, args);
  if (name.empty()) return Step::kNext;
  return transfer(r, kProtoXmodem, true, {.name = name, .block_size = 128});
}

// No question can be asked here: a file already under the name is kept
// and the new one takes the renaming digits, unless the line ends with
// "replace", which stands for the user's yes.
Step do_xrecv(ScriptRun& r, int args) {
  std::string name = file_argument(r, args);
  constexpr std::string_view kReplace = " replace";
  // The word counts only after a name: LOG.TXT replace has 15 characters and loses 8, while a line
  // saying just replace names a file.
  bool replace = name.size() > kReplace.size() && name.ends_with(kReplace);
  if (replace) name.resize(name.size() - kReplace.size());
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) return Step::kNext;
  if (!replace) return transfer(r, kProtoXmodem, false, {.name = name, .use_crc = false});
  std::string path = r.ctx.plat.dos_path(name);
  std::FILE* f = open_for_writing(path, WriteMode::kReplace);
  if (!f) return Step::kFail;
  bool done =
      run_transfer(r.ctx, kProtoXmodem, false, {.name = name, .use_crc = false, .file = f}).done;
  // Closed before remove_if_empty looks at the path, because bytes still in the stream's buffer
  // would not show in the file's size.
  std::fclose(f);
  if (!done) remove_if_empty(path);
  return pass(done);
}

// In the order of ScriptCommand.
constexpr Handler kHandlers[] = {
    do_cr,       do_break,      do_sync,  do_severity, do_if_err_goto, do_goto,
    do_type,     do_sleepuntil, do_dial,  do_hangup,   do_wait,        do_loop,
    do_keyboard, do_ksend,      do_krecv, do_xsend,    do_xrecv,
};
// Checks the number of entries only; a handler put in out of order would compile and run for the
// wrong command.
static_assert(std::size(kHandlers) == static_cast<size_t>(ScriptCommand::kNone));

// Esc at the start of a line ends the run; other keys are dropped.
bool escape_pressed(ScriptRun& r) {
  r.ctx.plat.poll();
  if (!kbd_key_ready(r.ctx)) return false;
  return kbd_get_key(r.ctx) == keys::kEsc;
}

void run_lines(ScriptRun& r) {
  while (!r.ended && !r.ctx.plat.quit_requested() && r.text.next_line(r.line)) {
    // Counted before the Esc test, so an abort names the line about to run. A line over 80
    // characters counts once for each piece.
    ++r.line_number;
    if (escape_pressed(r)) {
      r.abort_here();
      return;
    }
    ParsedLine p = parse_script_line(r.line);
    if (p.kind != LineKind::kCommand) continue;
    if (kHandlers[static_cast<int>(p.command)](r, p.args) == Step::kNext) continue;
    if (r.severity == kAbort)
      r.abort_here();
    else
      r.error_flag = 1;
  }
}

}  // namespace

void run_script_text(Context& ctx, const std::string& text) {
  ScriptRun run{ctx, ScriptText(text), {}};
  // Raised for the whole run: dial reads it to keep from starting the login file again, and
  // reset_modem to skip its key prompt.
  ctx.dialer.script_running = 1;
  run_lines(run);
  quiet_sync(ctx, 1);
  ctx.dialer.script_running = 0;
}

bool script_running(const Context& ctx) { return ctx.dialer.script_running != 0; }

void run_login_script(Context& ctx) {
  const char* name = ctx.settings.login_file;
  if (!name[0]) {
    message_box(ctx, "No Login File Specified!");
    return;
  }
  if (names_session_screen(name, ctx.config_path)) {
    message_box(ctx, (std::string(name) + " is the session screen's name: not run").c_str());
    return;
  }
  ExistingName file = resolve_existing_name(ctx.plat.dos_path(name));
  std::string text, why;
  if (file.ambiguous()) {
    message_box(ctx, ("Which One? " + file.choices()).c_str());
    return;
  }
  if (!read_own_file(file.path, OwnFile::kLoginScript, text, &why)) {
    message_box(ctx, (std::string("Unable to Open ") + name + "! (" + why + ")").c_str());
    return;
  }
  run_script_text(ctx, text);
}

}  // namespace orn
