// Tick units and deadlines as numbers: the roundings every engine and the
// dialer count in, and deadlines that pass correctly across the counter's
// wrap and never land on kForever.
#include "platform/ticks.h"

#include <gtest/gtest.h>

namespace orn {
namespace {

// Three roundings are pinned here. Whole seconds count 18 ticks each, so ten give 180; quarters
// round down from 18.2 a second, so one (4.55) gives 4 and 240 give 1092; covering seconds round
// up, so six (109.2) give 110 while five are exactly 91.
TEST(Ticks, UnitsRoundAsTheWaitsCount) {
  struct Case {
    const char* what;
    uint32_t got, want;
  } cases[] = {
      {"a second", ticks_from_seconds(1), 18},
      {"ten seconds", ticks_from_seconds(10), 180},
      {"a tenth, to the nearer tick", ticks_from_tenths(1), 2},
      {"five tenths", ticks_from_tenths(5), 9},
      {"a quarter", ticks_from_quarters(1), 4},
      {"two quarters", ticks_from_quarters(2), 9},
      {"four quarters", ticks_from_quarters(4), 18},
      {"eight quarters", ticks_from_quarters(8), 36},
      {"the dialer's minute", ticks_from_quarters(240), 1092},
      {"no seconds covered", ticks_covering_seconds(0), 0},
      {"a second covered", ticks_covering_seconds(1), 19},
      {"five seconds covered", ticks_covering_seconds(5), 91},
      {"six seconds covered", ticks_covering_seconds(6), 110},
      {"ten seconds covered", ticks_covering_seconds(10), 182},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(Ticks, DeadlinesAcrossTheWrap) {
  const uint32_t near_end = kForever - 20;
  const uint32_t d = deadline_after(near_end, 30);  // lies past the wrap
  EXPECT_EQ(d, 9u);
  // As plain numbers near_end is far above 9, so a simple now >= d would call this deadline passed
  // 30 ticks early.
  EXPECT_FALSE(deadline_passed(near_end, d));
  EXPECT_FALSE(deadline_passed(kForever - 1, d));
  EXPECT_FALSE(deadline_passed(8, d));
  EXPECT_TRUE(deadline_passed(9, d));
  EXPECT_TRUE(deadline_passed(100, d));
  EXPECT_EQ(ticks_left(near_end, d), 30u);
  EXPECT_EQ(ticks_left(5, d), 4u);
  EXPECT_EQ(ticks_left(9, d), 0u);
  // Past the deadline the count stays at zero; an unsigned 9 - 100 would wrap to a huge wait.
  EXPECT_EQ(ticks_left(100, d), 0u);
}

TEST(Ticks, TheEarlierOfTwoDeadlines) {
  const uint32_t past_wrap = deadline_after(kForever - 20, 30);  // 9, later than kForever - 10
  // Each row holds two deadlines and the expected earlier one, with unequal pairs tried in both
  // orders. A plain minimum would pick 9 over kForever - 10, though 9 comes 20 ticks later.
  const uint32_t cases[][3] = {
      {5, 9, 5},
      {9, 5, 5},
      {kForever, 7, 7},
      {7, kForever, 7},
      {kForever, kForever, kForever},
      {past_wrap, kForever - 10, kForever - 10},
      {kForever - 10, past_wrap, kForever - 10},
  };
  for (const auto& c : cases) EXPECT_EQ(earlier_deadline(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

TEST(Ticks, ForeverIsNeverADeadlineAndNeverPasses) {
  // The sum lands exactly on kForever and gives up one tick, since that value would mean waiting
  // without end.
  EXPECT_EQ(deadline_after(kForever - 5, 5), kForever - 1);
  EXPECT_EQ(deadline_after(kForever, 0), kForever - 1);
  // The last value equals the deadline itself, which for an ordinary deadline counts as passed.
  for (uint32_t now : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, kForever - 1, kForever})
    EXPECT_FALSE(deadline_passed(now, kForever)) << now;
  EXPECT_TRUE(deadline_passed(5, 5)) << "a deadline passes on its own tick";
}

}  // namespace
}  // namespace orn
