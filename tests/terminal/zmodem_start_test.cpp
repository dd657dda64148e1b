// The terminal asks for a ZMODEM receive through the context's
// zmodem_start_seen command when a sender's first header follows a CAN:
// it takes the header's bytes only when someone will start the receive,
// and leaves a second header to the screen while a start still waits.
#include <gtest/gtest.h>

#include "platform/ascii.h"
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

}  // namespace
}  // namespace orn::test
