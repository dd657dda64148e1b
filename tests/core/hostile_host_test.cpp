// A host that misbehaves never takes the session away from the user: the
// local keys and the way out keep working whatever it sends.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "config/config_state.h"
#include "core/program.h"
#include "tests/support/fixture.h"

namespace orn {
namespace {

// A device control string that never ends, one piece per tick.
void endless_string(TestMachine& m, uint32_t from, int ticks) {
  m.line_in("\x1bPq", from);
  for (int t = 1; t <= ticks; ++t) m.line_in("#0;2;0;0;0", from + t);
}

TEST(StringWaits, KeysAreActedOnWhileAnEndlessStringIsSwallowed) {
  test::Session s;
  s.open_line();
  TestMachine& m = s.machine;
  uint32_t t0 = m.tick_count();
  endless_string(m, t0, 600);
  m.line_in("\x1b\\after", t0 + 601);
  m.key(0x1E61, t0 + 10);  // a typed 'a'
  m.key(keys::kAltL, t0 + 20);
  uint32_t sent_at = 0, status_at = 0;
  m.on_wait = [&] {
    if (!sent_at && m.line(0).out.find('a') != std::string::npos) sent_at = m.tick_count();
    if (!status_at && s.ctx.settings.status_line_on) status_at = m.tick_count();
  };
  main_loop(s.ctx);
  EXPECT_NE(sent_at, 0u);
  EXPECT_LT(sent_at, t0 + 40) << "the typed key waited for the string's end";
  EXPECT_NE(status_at, 0u);
  EXPECT_LT(status_at, t0 + 40) << "Alt-L waited for the string's end";
  EXPECT_EQ(s.machine.row_text(2).substr(0, 6), "after ") << "the string stays hidden";
}

TEST(StringWaits, AStringLeftForAKeyStillTimesOut) {
  test::Session s;
  s.open_line();
  TestMachine& m = s.machine;
  uint32_t t0 = m.tick_count();
  endless_string(m, t0, 30);
  m.key(0x1E61, t0 + 10);
  // The host falls silent for longer than the byte time-out, then talks.
  m.line_in("shown", t0 + 30 + kByteWaitTicks + 20);
  main_loop(s.ctx);
  EXPECT_EQ(s.machine.row_text(2).substr(0, 6), "shown ");
}

// A key typed while the host is in the middle of a sequence goes out at
// once; the sequence still ends as it would have without the key.
TEST(KeysNeverWait, AKeyGoesOutAtOnceWhateverIsPending) {
  struct Case {
    const char* name;
    int level;
    std::string partial, rest;
    const char* row2;  // after the rest
  } cases[] = {
      {"CSI", 200, "\x1b[", "3Cx", "   x"},
      {"CSI with parameters", 200, "\x1b[1;", "4Hx", "   x"},
      {"an escape's intermediate", 200, "\x1b(", "0q", "\xC4"},
      {"VT52 direct cursor address", 52, "\x1bY", "  x", "x"},
      {"a string", 200, "\x1b]0;title", "\ax", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Session s;
    s.open_line();
    s.ctx.settings.terminal_level = static_cast<uint8_t>(c.level);
    TestMachine& m = s.machine;
    uint32_t t0 = m.tick_count();
    m.line_in(c.partial, t0);
    m.key(0x1E61, t0 + 5);  // a typed 'a'
    m.line_in(c.rest, t0 + 30);
    uint32_t sent_at = 0;
    m.on_wait = [&] {
      if (!sent_at && m.line_out().find('a') != std::string::npos) sent_at = m.tick_count();
    };
    main_loop(s.ctx);
    EXPECT_EQ(sent_at, t0 + 5) << "the key waited for the host";
    EXPECT_EQ(m.row_text(2).substr(0, std::strlen(c.row2)), c.row2);
  }
}

// A host's full reset never holds the line behind a box for a file that
// was never read; a configuration that was read and is gone says so once.
TEST(FullReset, TheLineGoesOnAtOnceAndAFailedRereadIsToldOnce) {
  struct Case {
    const char* name;
    bool loaded;
    int boxes;
  } cases[] = {
      {"no configuration read", false, 0},
      {"a configuration read, since removed", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Session s;
    s.open_line();
    wire_commands(s.ctx.commands);
    std::snprintf(s.ctx.config_path, sizeof s.ctx.config_path, "/nonexistent/orn/HOST.VT");
    s.ctx.config.loaded = c.loaded;
    TestMachine& m = s.machine;
    uint32_t t0 = m.tick_count();
    m.line_in(
        "\x1b"
        "c\x1b)0\x0e"
        "first\r\n\x1b"
        "cAFTER",
        t0);
    int boxes = 0;
    bool showing = false;
    m.on_wait = [&] {
      bool now = m.row_text(9).find("Error Opening") != std::string::npos;
      if (now && !showing) ++boxes;
      showing = now;
    };
    main_loop(s.ctx);
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(m.row_text(2).substr(0, 5), "AFTER") << "text after the reset is text";
    if (!c.loaded) EXPECT_EQ(m.tick_count(), t0) << "no pause";
  }
}

}  // namespace
}  // namespace orn
