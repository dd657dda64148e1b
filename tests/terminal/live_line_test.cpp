// The terminal on a real line: a program on an exec: pseudo-terminal
// through the Linux host, the serial layer and the parser.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "terminal/terminal.h"
#include "tests/support/linux_rig.h"
#include "tests/support/show_ring.h"
#include "ui/screen.h"

namespace orn {
namespace {

using Rig = test::LinuxRig;

// A device control string longer than the receive ring, from a program on
// the line: the terminal swallows all of it and the X after it lands at the
// home position (a replay of the same bytes does the same).
TEST(LiveLine, AStringLongerThanTheRingIsSwallowedWhole) {
  std::string path = "/tmp/orn-test-" + std::to_string(getpid()) + "-dcs.vt";
  std::ofstream(path, std::ios::binary) << "\x1bP" << std::string(9000, 'a') << "\x1b\\X";
  Rig rig;
  std::string error;
  ASSERT_TRUE(rig.open("exec:cat '" + path + "' && sleep 5", false, error)) << error;
  Context& ctx = *rig.ctx;
  detect_display(ctx);
  term_init(ctx);
  set_cursor(ctx, 1, 1);
  auto cell = [&](int row, int col) { return ctx.plat.video()[((row - 1) * 80 + col - 1) * 2]; };
  uint32_t d = rig.deadline(60);
  while (cell(2, 1) != 'X' && !rig.past(d)) {
    if (!ctx.serial.ring.empty())
      test::show_one_run(ctx);
    else
      rig.host->wait(rig.host->tick_count() + 18);
  }
  unlink(path.c_str());
  EXPECT_EQ(cell(2, 1), 'X');
  int stray = 0;
  for (int row = 2; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) stray += cell(row, col) == 'a';
  EXPECT_EQ(stray, 0) << "no part of the string is shown";
}

}  // namespace
}  // namespace orn
