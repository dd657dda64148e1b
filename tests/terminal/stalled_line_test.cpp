// The terminal's reports on a line that takes nothing: they are dropped,
// not queued behind what the line has not taken, and the terminal goes on.
#include <gtest/gtest.h>

#include "tests/terminal/fixture.h"

namespace orn::test {
namespace {

const std::string kCsi = "\x1b[";

TEST(StalledLine, ReportsAreDroppedWhileTheLineTakesNothing) {
  struct Case {
    const char* name;
    bool stalled;
    std::string reply;
  };
  const Case cases[] = {
      {"moving line", false, kCsi + "0n" + kCsi + "?62;2;6;9c"},
      {"stalled line", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Term t;
    t.m.stalled[0] = c.stalled;
    t.feed(kCsi + "5nA" + kCsi + "cB");
    EXPECT_EQ(t.replies(), c.reply);
    EXPECT_EQ(t.line(1), "AB");
  }
}

TEST(StalledLine, TheLineMovingAgainGetsTheNextReport) {
  Term t;
  t.m.stalled[0] = true;
  t.feed(kCsi + "6n");
  t.m.stalled[0] = false;
  t.feed(kCsi + "5n");
  EXPECT_EQ(t.replies(), kCsi + "0n");
}

}  // namespace
}  // namespace orn::test
