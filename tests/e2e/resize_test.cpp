// The real program inside tmux while its window is resized again and
// again as the host prints: once the window is 80x25 again the page is
// what a full repaint draws, with the menu bar on row 1.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/orn_pane.h"

namespace orn {
namespace {

namespace fs = std::filesystem;

using test::ScratchDir;

std::string first_line(const std::string& page) { return page.substr(0, page.find('\n')); }

TEST(Resize, ABurstOfResizesDuringOutputLeavesTheWholePage) {
  ScratchDir dir;
  std::string stop = (dir.path / "stop").string();
  // The host prints until the test has finished resizing, then says so
  // once and goes quiet.
  std::string host =
      "while [ ! -e " + stop + " ]; do seq 1 500; done; echo OUTPUT-END; exec sleep 300";
  test::Tmux t("exec " + std::string(ORN_BINARY) + " --com1 " + test::Tmux::quote("exec:" + host));
  test::OrnProcess orn(t);
  ASSERT_TRUE(test::leave_startup(t)) << t.capture();
  // Sizes on both sides of 80x25, so the too-small notice comes and goes.
  const int sizes[][2] = {{100, 30}, {60, 20}, {80, 25}, {132, 43}, {79, 24}, {90, 26}};
  for (int i = 0; i < 300; ++i) {
    const int* s = sizes[i % (sizeof sizes / sizeof sizes[0])];
    t.resize(s[0], s[1]);
  }
  t.resize(80, 25);
  std::ofstream(stop).put('\n');
  ASSERT_TRUE(t.wait_for("OUTPUT-END", 60)) << t.capture();
  std::string after = t.capture();
  EXPECT_NE(first_line(after).find("Settings   Modem"), std::string::npos) << after;

  // SIGCONT makes the program take its terminal again and draw it whole.
  ASSERT_TRUE(orn.signal(SIGCONT));
  ASSERT_TRUE(t.wait_for("OUTPUT-END")) << t.capture();
  std::string repainted = t.capture();
  EXPECT_EQ(after, repainted);
  EXPECT_TRUE(orn.signal(SIGTERM));
  EXPECT_TRUE(t.wait_dead(30));
}

}  // namespace
}  // namespace orn
