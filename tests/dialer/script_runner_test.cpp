// The script runner on the test machine: what each script sends, jumps,
// the error policy, waits on the virtual clock, and its messages.
#include "dialer/script_runner.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "dialer/dialer.h"
#include "dialer/dialer_state.h"
#include "tests/dialer/modem_fixture.h"
#include "tests/support/pty_link.h"
#include "ui/window_state.h"

namespace orn {
namespace {

using test::ModemSession;

// Runs `script`; bytes in `arrive` come in at their tick offsets.
struct ScriptCase {
  ModemSession s;
  // Tick counts of the virtual clock, taken just before and just after the run, so their
  // difference is how long the script took.
  uint32_t start = 0, end = 0;
  std::string sent;

  // The run is synchronous: `run_script_text` returns only when the script has ended. Bytes and
  // keys must therefore be queued beforehand, each stamped with `start` plus its offset. An offset
  // of 0 makes the input due as the first line begins.
  ScriptCase(const std::string& script, std::vector<std::pair<uint32_t, std::string>> arrive = {},
             std::vector<std::pair<uint32_t, KeyCode>> keys = {}) {
    start = s.machine.tick_count();
    for (auto& [at, bytes] : arrive) s.machine.line_in(bytes, start + at);
    for (auto& [at, k] : keys) s.machine.key(k, start + at);
    run_script_text(s.ctx, script);
    end = s.machine.tick_count();
    sent = s.machine.line_out();
  }
};

struct SendCase {
  const char* name;
  const char* script;
  std::string sent;
};

TEST(ScriptRunner, WhatScriptsSend) {
  const SendCase cases[] = {
      {"cr", "cr\n", "\r"},
      {"type_adds_no_cr", "type \"user\"\n", "user"},
      {"carets", "type \"a^Mb^[c^5d\"\n",
       "a\rb\x1b"
       "cd"},
      {"caret_1_is_pf1", "type \"^1\"\n", "\x1bOP"},
      {"tab_ends_the_line", "type\t\"x\"\ncr\n", "\r"},
      {"unknown_word_ignored", "frob \"x\"\ntype \"y\"\n", "y"},
      {"comment_and_labels", "/* type \"no\"\n:lbl\n  :x\ntype \"yes\"\n", "yes"},
      {"missing_quote_does_nothing", "type user\ntype \"ok\"\n", "ok"},
      {"forward_and_back", "goto b\n:a\ntype \"A\"\ngoto end\n:b\ntype \"B\"\ngoto :A\n:end\n",
       "BA"},
      {"label_case_ignored", "goto START\ntype \"skipped\"\n:start\ntype \"s\"\n", "s"},
      {"indented_label_not_found_continue",
       "severity continue\ngoto x\ntype \"1\"\n :x\ntype \"2\"\n", "12"},
      {"missing_label_aborts", "goto nowhere\ntype \"no\"\n", ""},
      {"goto_without_label_does_nothing", "goto\ntype \"y\"\n", "y"},
      {"failure_aborts", "wait 1 \"never\"\ntype \"no\"\n", ""},
      {"continue_then_if_err_goto",
       "severity continue\nwait 1 \"never\"\nif_err_goto r\ntype \"no\"\n:r\nif_err_goto r\n"
       "type \"once\"\n",
       "once"},
      {"goto_clears_error",
       "severity continue\nwait 1 \"x\"\ngoto n\n:n\nif_err_goto e\ntype \"ok\"\n:e\n", "ok"},
      {"severity_junk_keeps_abort", "severity maybe\nwait 1 \"x\"\ntype \"no\"\n", ""},
      {"bad_time_fails",
       "severity continue\nsleepuntil 24:00\nif_err_goto e\ntype \"no\"\n"
       ":e\ntype \"e\"\n",
       "e"},
      {"sleepuntil_without_time", "sleepuntil soon\ntype \"y\"\n", "y"},
      {"loop_without_expect", "loop \"x\"\ntype \"y\"\n", "y"},
      {"empty_wait_text", "wait 3 \"\"\ntype \"y\"\n", "y"},
      // A receiver waiting at the host is told: XMODEM's run of CANs.
      {"xsend_missing_file",
       "severity continue\nxsend /nonexistent/orn/file\nif_err_goto e\ntype \"no\"\n:e\n",
       std::string(8, '\x18')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptCase r(c.script);
    EXPECT_EQ(r.sent, c.sent);
    EXPECT_FALSE(script_running(r.s.ctx));
  }
}

TEST(ScriptRunner, Messages) {
  struct Case {
    const char* script;
    const char* shown;
  };
  const Case cases[] = {
      {"cr\n\nwait 1 \"never\"\n", "Script Aborted at Line 3"},
      {"/* c\ngoto Home\n", "Home Not Found, Script Aborting"},
      {"goto l\ncr\n:l\nwait 1 \"x\"\n", "Script Aborted at Line 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    ScriptCase r(c.script);
    EXPECT_TRUE(r.s.seen(c.shown));
  }
}

TEST(ScriptRunner, WaitAndLoopTimes) {
  struct Case {
    const char* script;
    uint32_t least, most;  // ticks the run takes, its closing second included
  };
  // A plain wait counts 18 ticks a second: `wait 5` is 90, and the closing second makes it 108,
  // with two ticks of slack. A wait for text runs nearer the true rate of about 18.2, so ten
  // seconds are 182 ticks and two seconds are 37. A missing time means ten seconds, and `loop 0`
  // still makes one pass.
  const Case cases[] = {
      {"wait 5\n", 5 * 18 + 18, 5 * 18 + 20},
      {"wait\n", 10 * 18 + 18, 10 * 18 + 20},
      {"severity continue\nwait 10 \"x\"\n", 182 + 18, 182 + 20},
      {"severity continue\nwait \"x\"\n", 182 + 18, 182 + 20},
      {"severity continue\nloop 3 \"a\" 2 \"x\"\n", 3 * 37 + 18, 3 * 37 + 20},
      {"severity continue\nloop 0 \"a\" 2 \"x\"\n", 37 + 18, 37 + 20},
      {"sync\n", 5 * 18 + 18, 5 * 18 + 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    ScriptCase r(c.script);
    EXPECT_GE(r.end - r.start, c.least);
    EXPECT_LE(r.end - r.start, c.most);
  }
  // Each pass sends the text and then a CR of the loop's own, so the `^M` in the text shows up as
  // the first of two.
  ScriptCase loop("severity continue\nloop 3 \"a^M\" 2 \"x\"\n");
  EXPECT_EQ(loop.sent, "a\r\ra\r\ra\r\r");
}

// A script's break holds the line three quarters of a second (13 ticks),
// longer than the Break key's half second, and then the line is set up
// again.
TEST(ScriptRunner, BreakLastsThreeQuarters) {
  ModemSession s;
  // A reference, so the hook below sees the list grow while the script runs. Each entry is one
  // change of the break state, true for on.
  const std::vector<bool>& breaks = s.machine.line().breaks;
  uint32_t on = 0, off = 0;
  // The hook notes the first tick at which each change is visible. Zero means not yet seen, which
  // keeps later calls from overwriting the time.
  s.machine.on_wait = [&] {
    if (breaks.size() == 1 && !on) on = s.machine.tick_count();
    if (breaks.size() == 2 && !off) off = s.machine.tick_count();
  };
  Uart8250& u = *s.machine.uart(0);
  // Kept to compare after the run, because setting the line up again must bring back the same
  // speed.
  uint16_t divisor = u.divisor();
  run_script_text(s.ctx, "break\n");
  EXPECT_EQ(breaks, (std::vector<bool>{true, false}));
  EXPECT_EQ(off - on, 13u);
  EXPECT_EQ(u.divisor(), divisor);
}

TEST(ScriptRunner, WaitForText) {
  struct Case {
    const char* name;
    std::string arriving;
    bool found;
  };
  const Case cases[] = {
      {"exact", "login:", true},
      {"case_ignored", "Welcome\r\nLOGIN: ", true},
      {"broken_match_not_retried", "llogin:", false},
      {"after_noise", "xxlogin:", true},
      {"too_late", "", false},
      // A host's resets do not take the prompt away from the match.
      {"after_a_soft_reset", "\x1b[!plogin: ", true},
      {"after_a_full_reset",
       "\x1b"
       "clogin: ",
       true},
      {"after_a_sequence_in_the_run", "\x1b[1;1H\x1b[2Jlogin: ", true},
      {"after_a_string", "\x1b]0;host\alogin: ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<uint32_t, std::string>> arrive;
    if (!c.arriving.empty()) arrive.push_back({20, c.arriving});
    arrive.push_back({5 * 18 + 40, "login:"});  // after the five seconds
    ScriptCase r("severity continue\nwait 5 \"login:\"\nif_err_goto e\ntype \"ok\"\n:e\n", arrive);
    EXPECT_EQ(r.sent, c.found ? "ok" : "");
  }
}

TEST(ScriptRunner, ReceivedBytesShownOnlyWhileWaitingForText) {
  ScriptCase plain("wait 2\n", {{5, "AB"}});
  // The closing sync shows them after the plain wait.
  EXPECT_EQ(plain.s.machine.row_text(2).substr(0, 2), "AB");
  // The text wait ends at the B. CD comes in during the plain wait that follows and must still
  // land right after AB, with nothing lost or reordered between the two waits.
  ScriptCase matched("wait 2 \"B\"\nwait 2\n", {{5, "AB"}, {10, "CD"}});
  EXPECT_EQ(matched.s.machine.row_text(2).substr(0, 4), "ABCD");
}

// The match ends at its last byte: what follows in the same run is left
// for the next wait.
TEST(ScriptRunner, BytesAfterAMatchWaitForTheNextCommand) {
  ScriptCase r("wait 2 \"login:\"\nwait 2 \"XYZ\"\ntype \"ok\"\n", {{5, "login:XYZ"}});
  EXPECT_EQ(r.sent, "ok");
  EXPECT_EQ(r.s.machine.row_text(2).substr(0, 9), "login:XYZ");
}

// A sequence the host leaves unfinished is given up after the byte
// time-out while a script waits, as in the session: what comes after the
// pause is text.
TEST(ScriptRunner, APauseInsideASequenceEndsItWhileAScriptWaits) {
  ScriptCase text_wait("wait 10 \"login:\"\n", {{5, "\x1b[3"}, {5 + 60, "login:"}});
  EXPECT_EQ(text_wait.s.machine.row_text(2).substr(0, 6), "login:");
  ScriptCase within("wait 10 \"x\"\n", {{5, "\x1b[3"}, {5 + 30, "Cx"}});
  EXPECT_EQ(within.s.machine.row_text(2).substr(0, 4), "   x") << "a byte within it goes on";
}

TEST(ScriptRunner, EscEndsTheRun) {
  struct Case {
    const char* name;
    const char* script;
    uint32_t esc_at;
    const char* shown;
  };
  const Case cases[] = {
      {"at_a_line", "cr\ntype \"no\"\n", 0, "Script Aborted at Line 1"},
      {"during_sleepuntil", "sleepuntil 12:00\ntype \"no\"\n", 40, "Script Aborted at Line 1"},
      {"during_a_long_wait", "wait 30000\ntype \"no\"\n", 40, "Script Aborted at Line 1"},
      {"fails_a_text_wait", "wait 100 \"x\"\ntype \"no\"\n", 40, "Script Aborted at Line 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptCase r(c.script, {}, {{c.esc_at, keys::kEsc}});
    EXPECT_EQ(r.sent, "");
    EXPECT_TRUE(r.s.seen(c.shown));
    // Left alone, `wait 30000` would take 540,000 ticks, so this bound shows that Esc cut the wait
    // short instead of being noticed after it.
    EXPECT_LT(r.end - r.start, 20000u);
  }
}

TEST(ScriptRunner, SleepuntilWaitsForTheClock) {
  ModemSession s;
  run_script_text(s.ctx, "sleepuntil 01:30\ntype \"up\"\n");
  EXPECT_EQ(s.machine.line_out(), "up");
  // 01:30 is minute 90 of the day; the closing second is too short to move the clock to the next
  // minute.
  EXPECT_EQ(s.machine.local_minutes(), 90);
}

// dial 3 with no answer makes four calls and then fails.
TEST(ScriptRunner, DialCommand) {
  ModemSession s;
  s.set_numbers({"1", "2"});
  // More answers than calls, so the count of four comes from the command's limit, one call and
  // three redials, and not from the answers running out.
  s.results = {"3\r", "3\r", "3\r", "3\r", "3\r", "3\r"};
  run_script_text(s.ctx, "severity continue\ndial 3 \"777\"\nif_err_goto e\ncr\n:e\ntype \"e\"\n");
  std::vector<std::string> want(4, "ATDT777");
  EXPECT_EQ(s.dials(), want);
  EXPECT_EQ(s.machine.line_out().back(), 'e');
  // The number and the limit given in the script belong to that one command; neither may remain
  // for a later dial.
  EXPECT_EQ(s.ctx.dialer.redial_limit, 0);
  EXPECT_STREQ(s.ctx.dialer.selected_number, "");
}

TEST(ScriptRunner, DialConnectsAndDoesNotNest) {
  ModemSession s;
  s.set_numbers({"1"});
  // A name that cannot be opened serves as a tripwire: if connecting started the login script from
  // inside this one, the "Unable to Open" message would appear.
  std::snprintf(s.ctx.settings.login_file, 64, "/nonexistent/orn/login.scr");
  s.results = {"10\r"};
  run_script_text(s.ctx, "dial\ndial\ntype \"in\"\n");
  EXPECT_EQ(s.dials().size(), 1u);  // online: the second dial does nothing
  EXPECT_TRUE(s.ctx.online);
  EXPECT_FALSE(s.seen("Unable to Open"));  // no second script from the dial
  // The output also holds what was sent to the modem, so only its tail is compared.
  EXPECT_EQ(s.machine.line_out().substr(s.machine.line_out().size() - 2), "in");
}

TEST(ScriptRunner, LoginFileMessages) {
  ModemSession s;
  s.ctx.settings.login_file[0] = 0;
  run_login_script(s.ctx);
  EXPECT_TRUE(s.seen("No Login File Specified!"));
  ModemSession t;
  std::snprintf(t.ctx.settings.login_file, 64, "/nonexistent/orn/x.scr");
  run_login_script(t.ctx);
  EXPECT_TRUE(t.seen("Unable to Open /nonexistent/orn/x.scr!"));
}

TEST(ScriptRunner, RunsTheLoginFile) {
  // A writable array, because `mkdtemp` replaces the X's in place.
  char dir[] = "/tmp/orn-script-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string path = std::string(dir) + "/LOGIN.SCR";
  // The temporary stream is closed at the end of this statement, so the file is complete before it
  // is run. Its lines end in CR LF, and the expected output has just the one CR from `^M`: the
  // line ending's own is not sent.
  std::ofstream(path) << "wait 5 \"ogin:\"\r\ntype \"me^M\"\r\n";
  ModemSession s;
  std::snprintf(s.ctx.settings.login_file, 64, "%s", path.c_str());
  s.machine.line_in("login: ", s.machine.tick_count() + 10);
  run_login_script(s.ctx);
  EXPECT_EQ(s.machine.line_out(), "me\r");
  std::remove(path.c_str());
  rmdir(dir);
}

// What stands under the login file's name: nothing is run, the message
// says why, the file is left as it was and memory stays as it was.
TEST(ScriptRunner, ALoginFileThatIsNoScriptIsNotRead) {
  char dir[] = "/tmp/orn-script-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string d = dir;
  const std::string script = "type \"sent^M\"\r\n";
  std::ofstream(d + "/HOST.SCR") << script;
  std::ofstream(d + "/SCRIPT") << script;
  // Nothing ever writes to this FIFO, so a plain blocking open for reading would hang the test.
  ASSERT_EQ(mkfifo((d + "/FIFO").c_str(), 0600), 0);
  ASSERT_EQ(symlink((d + "/SCRIPT").c_str(), (d + "/LINK").c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", (d + "/ZERO").c_str()), 0);
  std::ofstream(d + "/HUGE") << script;
  // Extends the short script to 225 MB, mostly as a hole where the file system supports sparse
  // files. It begins as a valid script, so only its size can be the reason to refuse it.
  ASSERT_EQ(truncate((d + "/HUGE").c_str(), off_t{225} << 20), 0);
  std::filesystem::path old = std::filesystem::current_path();
  // The cases use bare names, which resolve against the current directory. The old one is restored
  // before the scratch directory is removed.
  std::filesystem::current_path(d);
  const std::pair<std::string, const char*> cases[] = {
      {"FIFO", "FIFO! (a FIFO, not a file)"},
      {"LINK", "LINK! (a link, not followed)"},
      {"ZERO", "ZERO! (a link, not followed)"},
      {"/dev/zero", "zero! (a device, not a file)"},
      {"HUGE", "HUGE! (too big for a login script (over 1024 KB))"},
      {".", ".! (a directory)"},
      {"HOST.SCR", "HOST.SCR is the session screen's name: not run"},
  };
  // `ru_maxrss` is the process's peak, in KB on Linux, and never falls. Loading the 225 MB file or
  // reading on from /dev/zero would raise it past the 32 MB allowed below, even if the memory were
  // freed again.
  struct rusage before;
  getrusage(RUSAGE_SELF, &before);
  for (const auto& [name, why] : cases) {
    SCOPED_TRACE(name);
    ModemSession s;
    // This configuration name is what makes HOST.SCR the session screen's name; the file itself
    // holds an ordinary script.
    std::snprintf(s.ctx.config_path, sizeof s.ctx.config_path, "HOST.VT");
    std::snprintf(s.ctx.settings.login_file, 64, "%s", name.c_str());
    run_login_script(s.ctx);
    EXPECT_TRUE(s.seen(why));
    EXPECT_EQ(s.machine.line_out(), "") << "nothing run";
  }
  struct rusage after;
  getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 32 << 10) << "KB more at the peak";
  std::filesystem::current_path(old);
  std::ifstream f(d + "/HOST.SCR");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), script);
  std::filesystem::remove_all(d);
}

// The login file named in another case than it was saved in is run; of
// two that differ only in case neither is, and the message says which.
TEST(ScriptRunner, TheLoginFileIsFoundInAnotherCaseNeverGuessed) {
  test::TempDir dir;
  test::write_file(dir.file("LOGIN.SCR"), "type \"one^M\"\r\n");
  ModemSession s;
  std::snprintf(s.ctx.settings.login_file, 64, "%s", dir.file("login.scr").c_str());
  run_login_script(s.ctx);
  EXPECT_EQ(s.machine.line_out(), "one\r");
  // Now two files match when case is ignored and neither is spelled exactly as asked. The test
  // needs a file system that tells case apart, or this write would replace the first file.
  test::write_file(dir.file("Login.scr"), "type \"two^M\"\r\n");
  ModemSession t;
  std::snprintf(t.ctx.settings.login_file, 64, "%s", dir.file("login.scr").c_str());
  run_login_script(t.ctx);
  EXPECT_EQ(t.machine.line_out(), "");
  EXPECT_TRUE(t.seen("Which One? LOGIN.SCR or Login.scr"));
}

TEST(ScriptRunner, KeyboardPromptSendsKeysUntilEnter) {
  ModemSession s;
  uint32_t t = s.machine.tick_count();
  // The keys fall due at 10, 20, 30, 40 and 50 ticks, so z comes only after Enter has ended the
  // prompt.
  for (KeyCode k : {KeyCode{'p'}, KeyCode{'w'}, keys::kF5, keys::kEnter, KeyCode{'z'}})
    s.machine.key(k, t += 10);
  run_script_text(s.ctx, "keyboard \"Password:\"\n");
  // The length is given because the third expected byte is a NUL, which would otherwise end the
  // literal. No CR is expected: Enter only closes the prompt, and a script that wants one has to
  // send it itself.
  EXPECT_EQ(s.machine.line_out(), std::string("pw\0", 3));
  EXPECT_TRUE(s.seen("Password:"));
  EXPECT_EQ(s.ctx.windows.open_count, 0);
  // A key typed at the end of the run is left for the session.
  KeyCode left = 0;
  EXPECT_TRUE(s.machine.key_ready(left));
  EXPECT_EQ(left, 'z');
}

}  // namespace
}  // namespace orn

namespace orn {
namespace {

// xrecv takes the file as sent: NULs and bytes with bit 7 arrive, so the
// line is raw while it runs.  It stores through the received-file policy
// in the named directory: a file already there is kept, and the new one
// takes a renaming number, unless the script says "replace".
TEST(ScriptRunner, XrecvTakesEveryByteAndKeepsAFileThere) {
  struct Case {
    const char* name;
    const char* existing;    // a file made first, or nullptr
    const char* stored;      // where the received bytes end up
    const char* after = "";  // after the name on the line
  };
  const Case cases[] = {
      {"a new name", nullptr, "got.bin"},
      {"a name taken", "got.bin", "got-1.bin"},
      {"another case is another name", "GOT.BIN", "got.bin"},
      {"a name taken, replace asked", "got.bin", "got.bin", " replace"},
      {"a new name, replace asked", nullptr, "got.bin", " replace "},
  };
  std::string data;
  for (int i = 0; i < 128; ++i) data += static_cast<char>(i % 3 == 0 ? 0 : 0x80 + i);
  uint8_t sum = 0;
  for (char c : data) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
  std::string block = std::string("\x01\x01\xFE", 3) + data + static_cast<char>(sum);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    if (c.existing) test::write_file(dir.file(c.existing), "old");
    test::Session s;
    s.open_line();
    int stage = 0;
    uint32_t give_up = s.machine.tick_count() + 18 * 600;
    s.machine.on_wait = [&] {
      if (s.machine.tick_count() > give_up && stage < 9) {
        s.machine.key(0x2D18);  // Ctrl-X ends a transfer that goes wrong
        stage = 9;
      }
      std::string out = s.machine.line_out();
      long naks = std::count(out.begin(), out.end(), '\x15');
      if (stage == 0 && naks >= 1) {
        s.machine.line_in(block, s.machine.tick_count() + 2);
        stage = 1;
      } else if (stage == 1 && out.find('\x06') != std::string::npos) {
        s.machine.line_in("\x04", s.machine.tick_count() + 2);
        stage = 2;
      } else if (stage == 2 && naks >= 2) {
        s.machine.line_in("\x04", s.machine.tick_count() + 2);
        stage = 3;
      }
    };
    run_script_text(s.ctx, "severity continue\nxrecv " + dir.file("got.bin") + c.after +
                               "\nif_err_goto e\ntype \"ok\"\n:e\n");
    EXPECT_NE(s.machine.line_out().find("ok"), std::string::npos);
    EXPECT_EQ(test::read_file(dir.file(c.stored)), data);
    if (c.existing && std::string(c.existing) != c.stored) {
      EXPECT_EQ(test::read_file(dir.file(c.existing)), "old");
    }
  }
}

}  // namespace
}  // namespace orn
