// The scrollback: what leaves the top of the full screen goes in, with its
// attributes and in order; a smaller region, a reverse scroll, a deleted
// line or an erase feed nothing; the ring holds its setting's worth of
// lines and no more memory, and a reset keeps it.
#include "terminal/scrollback.h"

#include <gtest/gtest.h>

#include "terminal/terminal_state.h"
#include "tests/terminal/fixture.h"

namespace orn::test {
namespace {

const std::string kCsi = "\x1b[";

// Cells are pairs of character and attribute, so column c's character is at c * 2. On a blank line
// find_last_not_of gives npos, and npos + 1 wraps to 0, which leaves an empty string.
std::string text_of(const uint8_t* cells) {
  std::string s;
  for (int c = 0; c < kColumns; ++c) s += static_cast<char>(cells[c * 2]);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// Fed line `back` lines before the newest (0: the newest).
std::string fed_line(Term& t, int back) {
  const Scrollback& ring = t.ctx.term.scrollback;
  // Numbers start at 0: with 500 lines fed, back 49 asks for number 450.
  const uint8_t* cells = ring.line(ring.fed() - 1 - static_cast<uint64_t>(back));
  return cells ? text_of(cells) : "(none)";
}

TEST(Scrollback, LinesLeavingTheTopOfTheScreenGoInInOrderWithTheirAttributes) {
  Term t;
  t.fill_lines();
  t.feed(kCsi + "1;1H" + kCsi + "1;33;44mX" + kCsi + "m");
  uint8_t attr = t.attr(1, 1);
  t.feed(kCsi + "24;1H\n\n");
  const Scrollback& ring = t.ctx.term.scrollback;
  ASSERT_EQ(ring.count(), 2);
  EXPECT_EQ(fed_line(t, 1), "X" + rep('A', 79));
  EXPECT_EQ(fed_line(t, 0), rep('B', 80));
  const uint8_t* first = ring.line(ring.oldest());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first[1], attr) << "the attribute of the cell as it was shown";
  EXPECT_NE(first[3], attr) << "only the cell that had it";
  EXPECT_EQ(t.column1(), "CDEFGHIJKLMNOPQRSTUVWX  ");
}

TEST(Scrollback, OnlyScrollsOfTheFullScreenFeedIt) {
  struct Case {
    const char* what;
    std::string bytes;
    int fed;
  };
  // ESC and the D or E after it are separate literals because both letters are hex digits: "\x1bD"
  // would be read as one escape. M is no hex digit and needs no split.
  const Case cases[] = {
      {"LF on line 24", kCsi + "24;1H\n", 1},
      {"IND on line 24",
       kCsi + "24;1H\x1b"
              "D",
       1},
      {"NEL on line 24",
       kCsi + "24;1H\x1b"
              "E",
       1},
      {"a wrap on line 24", kCsi + "24;80Hxy", 1},
      {"IND on line 24, below a region from line 1",
       kCsi + "1;20r" + kCsi +
           "24;1H\x1b"
           "D",
       1},
      {"LF at the bottom of a region from line 1", kCsi + "1;20r" + kCsi + "20;1H\n", 0},
      {"LF at the bottom of a region to line 24", kCsi + "5;24r" + kCsi + "24;1H\n", 0},
      {"RI on line 1", kCsi + "1;1H\x1bM", 0},
      {"DL on line 1", kCsi + "1;1H" + kCsi + "M", 0},
      {"IL on line 1", kCsi + "1;1H" + kCsi + "L", 0},
      {"erase of the screen", kCsi + "2J", 0},
      {"LF on line 23", kCsi + "23;1H\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Term t;
    t.fill_lines();
    t.feed(c.bytes);
    EXPECT_EQ(t.ctx.term.scrollback.count(), c.fed);
    if (c.fed) {
      EXPECT_EQ(fed_line(t, 0), rep('A', 80));
    }
  }
}

void scroll_numbered(Term& t, int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\r\n";
  t.feed(text);
}

TEST(Scrollback, HoldsItsSettingsWorthOfTheNewestLinesAndNoMoreMemory) {
  Term t;
  t.ctx.settings.scrollback_lines = 50;
  t.feed(kCsi + "24;1H");
  scroll_numbered(t, 1, 500);
  const Scrollback& ring = t.ctx.term.scrollback;
  EXPECT_EQ(ring.count(), 50);
  EXPECT_EQ(ring.fed(), 500u) << "one for each line feed, 23 blank lines first";
  EXPECT_EQ(fed_line(t, 0), "line 477") << "line 478 is the screen's top line";
  EXPECT_EQ(fed_line(t, 49), "line 428");
  EXPECT_EQ(t.line(1), "line 478");
  EXPECT_LE(ring.bytes_held(), 50u * Scrollback::kLineBytes);

  // A smaller setting keeps the newest; none keeps nothing and frees it.
  t.ctx.settings.scrollback_lines = 10;
  // One more line is scrolled because the smaller setting is checked after a feed, not at the
  // moment it is changed.
  scroll_numbered(t, 501, 501);
  EXPECT_EQ(ring.count(), 10);
  EXPECT_EQ(fed_line(t, 0), "line 478");
  EXPECT_EQ(fed_line(t, 9), "line 469");
  EXPECT_LE(ring.bytes_held(), 10u * Scrollback::kLineBytes);
  t.ctx.settings.scrollback_lines = 0;
  scroll_numbered(t, 502, 510);
  EXPECT_EQ(ring.count(), 0);
  EXPECT_EQ(ring.bytes_held(), 0u);
}

TEST(Scrollback, AGreatFloodStaysWithinTheSetting) {
  Term t;
  t.ctx.settings.scrollback_lines = 1000;
  t.feed(kCsi + "24;1H");
  // The store is taken once for the setting: as it fills, the first line
  // held is never copied elsewhere, as a store grown by doubling would be.
  scroll_numbered(t, 1, 1);
  const Scrollback& ring = t.ctx.term.scrollback;
  const uint8_t* first = ring.line(ring.oldest());
  ASSERT_NE(first, nullptr);
  scroll_numbered(t, 2, 999);
  EXPECT_EQ(ring.line(ring.oldest()), first);
  for (int round = 0; round < 10; ++round) {
    scroll_numbered(t, round * 1000 + 1, round * 1000 + 1000);
    EXPECT_LE(t.ctx.term.scrollback.bytes_held(), 1000u * Scrollback::kLineBytes);
  }
  EXPECT_EQ(t.ctx.term.scrollback.count(), 1000);
  EXPECT_EQ(fed_line(t, 999), "line 8978");
  EXPECT_EQ(ring.bytes_held(), 1000u * Scrollback::kLineBytes);
}

TEST(Scrollback, AResetOfTheTerminalKeepsWhatScrolledOff) {
  Term t;
  t.feed(kCsi + "24;1H");
  scroll_numbered(t, 1, 30);
  int kept = t.ctx.term.scrollback.count();
  ASSERT_GT(kept, 0);
  term_init(t.ctx);
  EXPECT_EQ(t.ctx.term.scrollback.count(), kept);
  // 30 feeds less the 23 blank lines.
  EXPECT_EQ(fed_line(t, 0), "line 7");
}

// A line's code-point plane goes with it, only when it held a character,
// and goes when the line does, however many lines pass.
TEST(Scrollback, KeepsEachLinesPlaneWhileItKeepsTheLine) {
  Scrollback ring;
  ring.set_capacity(100);
  uint8_t cells[Scrollback::kLineBytes] = {};
  PlaneCell plane[kScreenCols] = {};
  for (uint32_t n = 0; n < 1000; ++n) {
    plane[5].code = n % 3 ? 0x20AC + n : 0;  // every third line has none
    ring.push(cells, plane);
  }
  for (uint64_t n = 0; n < ring.fed(); ++n) {
    const PlaneCell* p = ring.plane_line(n);
    if (n < ring.oldest() || n % 3 == 0) {
      EXPECT_EQ(p, nullptr) << n;
    } else {
      ASSERT_NE(p, nullptr) << n;
      EXPECT_EQ(p[5].code, 0x20AC + n) << n;
    }
  }
  ring.set_capacity(10);
  EXPECT_EQ(ring.plane_line(ring.oldest() - 1), nullptr);
  EXPECT_NE(ring.plane_line(ring.fed() - 2), nullptr) << "line 998 had one";
}

}  // namespace
}  // namespace orn::test
