// Time stamps on the screen: which lines get one, where it goes, its
// attribute, and the clock read once a line.
#include "terminal/line_stamp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/time_stamp.h"
#include "terminal/terminal_state.h"
#include "tests/terminal/fixture.h"

namespace orn {
namespace {

using test::rep;
using test::Term;

// The virtual clock starts at tick 1000: 54925 ms after midnight.
const std::string kStamp = "[00:00:54.925] ";

TEST(TimeStampText, FormatsAndWrapsAtMidnight) {
  // 45296789 is 12 h (43200000) + 34 min (2040000) + 56 s (56000) + 789 ms. A day plus 61001 ms
  // has to show as 61001 alone: one minute, one second, one millisecond.
  const std::pair<uint32_t, const char*> cases[] = {
      {0, "[00:00:00.000] "},
      {45296789, "[12:34:56.789] "},
      {kMillisPerDay - 1, "[23:59:59.999] "},
      {kMillisPerDay + 61001, "[00:01:01.001] "},
  };
  for (const auto& [millis, text] : cases) {
    char out[kTimeStampLength];
    format_time_stamp(millis, out);
    // The stamp fills the buffer exactly, with no terminating zero, so the length is passed along.
    EXPECT_EQ(std::string(out, sizeof out), text) << millis;
  }
}

struct StampCase {
  const char* what;
  std::string in;
  std::vector<std::string> lines;  // terminal lines 1.. as shown
};

TEST(LineStamps, OnlyLinesBegunByALineFeed) {
  // A line feed only makes a stamp due; it is drawn when text or the next line feed comes, at the
  // column the cursor then has. Moving away first cancels it, as the 4;1H row shows. The stamp
  // takes 15 columns, so 65 characters fit after it: of 85 the other 20 wrap to a line without a
  // stamp, while exactly 65 add no extra line.
  const StampCase cases[] = {
      {"text alone", "text", {"text"}},
      {"CR LF", "a\r\nb\r\nc", {"a", kStamp + "b", kStamp + "c"}},
      {"LF alone: where the line's text starts", "ab\nc", {"ab", "  " + kStamp + "c"}},
      {"LF then CR", "a\n\rb", {"a", kStamp + "b"}},
      {"an empty line", "a\r\n\r\nb", {"a", "[00:00:54.925]", kStamp + "b"}},
      {"an empty line, LF alone", "a\n\nb", {"a", " [00:00:54.925]", " " + kStamp + "b"}},
      {"attributes between", "a\r\n\x1b[1m\x1b[Kb", {"a", kStamp + "b"}},
      {"a move to a new line", "a\r\n\x1b[4;1Hb", {"a", "", "", "b"}},
      {"a move up and text", "a\r\nb\x1b[Ac", {"a" + rep(' ', 15) + "c", kStamp + "b"}},
      {"a wrapped line", "\r\n" + rep('x', 85), {"", kStamp + rep('x', 65), rep('x', 20)}},
      {"text that fills the line",
       "\r\n" + rep('y', 65) + "\r\nz",
       {"", kStamp + rep('y', 65), kStamp + "z"}},
  };
  for (const StampCase& c : cases) {
    Term t;
    stamps_switch(t.ctx, true);
    t.feed(c.in);
    for (size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_EQ(t.line(static_cast<int>(i) + 1), c.lines[i]) << c.what << ", line " << i + 1;
    // The line below the last expected one has to be empty, which catches a stamp drawn too early
    // or on a line too many.
    EXPECT_EQ(t.line(static_cast<int>(c.lines.size()) + 1), "") << c.what;
  }
}

TEST(LineStamps, AtTheBottomTheScrolledLineIsStamped) {
  Term t;
  stamps_switch(t.ctx, true);
  t.feed("\x1b[24;1Ha\r\nb");
  EXPECT_EQ(t.line(23), "a");
  EXPECT_EQ(t.line(24), kStamp + "b");
  EXPECT_EQ(t.ctx.term.scrollback.count(), 1) << "the line feed still scrolls";
}

TEST(LineStamps, OffOrOnlyInTheLogLeavesTheScreenAlone) {
  // The log bit alone must not draw anything, nor cost a read of the clock.
  for (uint8_t bits : {uint8_t{0}, uint8_t{kStampLog}}) {
    Term t;
    t.ctx.settings.timestamps = bits;
    t.feed("a\r\nb");
    EXPECT_EQ(t.line(2), "b") << int{bits};
    EXPECT_EQ(t.m.millis_reads, 0);
  }
}

TEST(LineStamps, TheStampHasItsOwnAttributeAndTheTextKeepsItsOwn) {
  for (bool mono : {false, true}) {
    Term t(0, mono);
    stamps_switch(t.ctx, true);
    t.feed("a\r\nb\r\n\x1b[1mc");
    EXPECT_EQ(t.attr(2, 1), mono ? 0x0F : 0x03);
    EXPECT_EQ(t.attr(2, 15), t.attr(2, 1));
    EXPECT_EQ(t.attr(2, 16), 0x07) << "the text as ever";
    EXPECT_EQ(t.attr(3, 16), 0x0F) << "bold text as ever";
  }
}

// The stamp tells when the line's first text came, whatever the runs.
TEST(LineStamps, OneClockReadALineAcrossRuns) {
  Term t;
  stamps_switch(t.ctx, true);
  t.feed("a\r\n");
  t.m.advance(18);
  t.feed("b");
  t.m.advance(18);
  // This run ends in the middle of a sequence; neither the cut nor the later tick may bring a
  // second stamp.
  t.feed("c\x1b[");
  t.feed("1md\r");
  EXPECT_EQ(t.m.millis_reads, 1);
  // Tick 1018, when the b came, is 55914 ms; the line feed came at 1000 and the last text at 1036.
  EXPECT_EQ(t.line(2), "[00:00:55.914] bcd");
}

TEST(LineStamps, SwitchingOnStampsTheNextLineNotTheOneBegun) {
  Term t;
  // This line feed comes while stamps are off, so nothing is due when b arrives after the switch.
  t.feed("a\r\n");
  stamps_switch(t.ctx, true);
  t.feed("b\r\nc");
  EXPECT_EQ(t.line(2), "b");
  EXPECT_EQ(t.line(3), kStamp + "c");
  t.feed("\r\n");
  stamps_switch(t.ctx, false);
  t.feed("d");
  EXPECT_EQ(t.line(4), "d") << "switched off, a begun line gets none";
  EXPECT_EQ(t.ctx.settings.timestamps, 0);
}

// The printer controller takes every byte: the screen gets no stamps.
TEST(LineStamps, NoneWhileThePrinterTakesTheText) {
  Term t(1);
  stamps_switch(t.ctx, true);
  t.feed("a\r\n\x1b[5ib\r\nc\x1b[4i");
  EXPECT_EQ(t.line(2), "");
  // A stamp would bring its opening bracket; the closing CSI 4i is not printed either, so no
  // bracket is expected at all.
  EXPECT_EQ(t.m.printed.find('['), std::string::npos) << t.m.printed;
}

}  // namespace
}  // namespace orn
