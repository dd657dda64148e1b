// The terminal asks for a ZMODEM receive through the context's
// zmodem_start_seen command when a sender's first header follows a CAN:
// it takes the header's bytes only when someone will start the receive,
// and leaves a second header to the screen while a start still waits.
#include <gtest/gtest.h>

#include "platform/ascii.h"
#include "platform/ticks.h"
#include "tests/terminal/fixture.h"

namespace orn::test {
namespace {

const std::string kCan(1, static_cast<char>(ascii::kCan));
int starts = 0;

// As the program's own command: the start waits for the main loop.
void count_start(Context& ctx) {
  ++starts;
  ctx.zmodem_start_waiting = true;
}

TEST(ZmodemStart, TheTerminalAsksThroughTheCommand) {
  struct Case {
    const char* what;
    bool wired;
    bool already_waiting;
    std::string in;
    const char* shown;
    int want_starts;
  } cases[] = {
      {"a sender's header", true, false, "x" + kCan + "B00y", "xy", 1},
      {"no command wired", false, false, "x" + kCan + "B00y", "xB00y", 0},
      {"a start not yet taken", true, true, "x" + kCan + "B00y", "xB00y", 0},
      {"a second header behind the first", true, false, "x" + kCan + "B00y" + kCan + "B00z",
       "xyB00z", 1},
  };
  for (const Case& c : cases) {
    Term t;
    starts = 0;
    t.ctx.commands.zmodem_start_seen = c.wired ? &count_start : nullptr;
    t.ctx.zmodem_start_waiting = c.already_waiting;
    t.feed(c.in);
    EXPECT_EQ(t.line(1), c.shown) << c.what;
    EXPECT_EQ(starts, c.want_starts) << c.what;
    EXPECT_EQ(t.replies(), "") << c.what;
  }
}

// The header is matched across the runs it arrives in; bytes that might
// be its start are held back only until the next run or a short pause
// shows they are not.  The session's feed stops after the header, so the
// rest stays for the receive; another reader never starts one.
TEST(ZmodemStart, MatchedAcrossRuns) {
  struct Piece {
    uint32_t after;  // ticks after the one before
    std::string bytes;
  };
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
    TermFeed how;
    const char* shown;
    int want_starts;
  } cases[] = {
      {"split after the CAN", {{0, "x" + kCan}, {1, "B00y"}}, TermFeed::kSession, "xy", 1},
      {"split inside", {{0, "x" + kCan + "B"}, {1, "0"}, {1, "0y"}}, TermFeed::kSession, "xy", 1},
      {"not the header after all",
       {{0, "x" + kCan + "B0"}, {1, "1y"}},
       TermFeed::kSession,
       "xB01y",
       0},
      {"the rest never came", {{0, "x" + kCan + "B0"}, {30, "z"}}, TermFeed::kSession, "xB0z", 0},
      {"a control instead", {{0, "x" + kCan + "B"}, {1, "\r2"}}, TermFeed::kSession, "2B", 0},
      {"a login script's wait", {{0, "x" + kCan + "B00y"}}, TermFeed::kReader, "xB00y", 0},
  };
  for (const Case& c : cases) {
    Term t;
    starts = 0;
    t.ctx.commands.zmodem_start_seen = &count_start;
    for (const Piece& p : c.pieces) {
      t.m.advance(p.after);
      uint32_t d = term_deadline(t.ctx);
      if (d != kForever && deadline_passed(t.m.tick_count(), d)) term_time_out(t.ctx);
      const auto* b = reinterpret_cast<const uint8_t*>(p.bytes.data());
      for (size_t done = 0; done < p.bytes.size();) {
        done += term_feed(t.ctx, b + done, p.bytes.size() - done, c.how);
        t.ctx.zmodem_start_waiting = false;  // as the main loop takes the start
      }
    }
    EXPECT_EQ(t.line(1), c.shown) << c.what;
    EXPECT_EQ(starts, c.want_starts) << c.what;
  }
}

TEST(ZmodemStart, TheSessionsFeedStopsAfterTheHeader) {
  Term t;
  starts = 0;
  t.ctx.commands.zmodem_start_seen = &count_start;
  const std::string bytes = "**" + kCan + "B0000000000000000\r\n";
  EXPECT_EQ(term_feed(t.ctx, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 6u);
  EXPECT_EQ(starts, 1);
}

}  // namespace
}  // namespace orn::test
