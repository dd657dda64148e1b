// Peers that stall the program's way out, with the real program inside
// tmux: a host whose own XOFF would keep ORN's XON from letting it go, and
// a TCP peer that never reads.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/tmux.h"

namespace orn {
namespace {

TEST(StalledPeers, AHostThatPrintsAnXoffAndFloodsRunsToItsEnd) {
  test::Tmux t("exec " + std::string(ORN_BINARY) +
               " --com1 'exec:sleep 1; printf \"start\\023\"; seq 1 40000; sleep 300'");
  EXPECT_TRUE(t.wait_for("40000", 120)) << t.capture();
}

}  // namespace
}  // namespace orn
