// Runs the tmux script of the menus against the built program; skipped
// where tmux is not installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(E2eMenus, UnderTmux) {
  ASSERT_EQ(std::system("command -v tmux >/dev/null 2>&1"), 0)
      << "tmux is missing: make test installs it";
  std::string cmd =
      std::string("sh '") + ORN_SOURCE_DIR + "/tests/ui/e2e_menus_test.sh' '" + ORN_BINARY + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << "see the FAIL lines above";
}

}  // namespace
