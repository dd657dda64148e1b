// The shell: the interpreter runs on a plain screen with the user's
// terminal given back; on return the page, cursor and video settings are
// exactly as before, even after a program changed the mode, and what the
// host sent meanwhile waits in the ring to be shown after.
#include "core/dos_shell.h"

#include <gtest/gtest.h>

#include "serial/comm.h"
#include "serial/serial_state.h"
#include "tests/support/show_ring.h"
#include "tests/ui/ui_fixture.h"
#include "ui/menus.h"
#include "ui/status_line.h"

namespace orn {
namespace {

using test::Page;
using test::UiSession;

struct DuringShell {
  bool released = false;
  std::string row1;
  uint8_t attr = 0;
  int cursor_row = -1, cursor_col = -1;
  bool cursor_hidden = true, blink = false;
};

struct Shell {
  UiSession s;
  DuringShell during;
  Shell() {
    wire_commands(s.ctx.commands);
    draw_status_line(s.ctx, 1);
    s.m.line_in("\x1b[5;5Hbefore");
    s.m.poll();
    test::show_ring(s.ctx);
    s.m.on_command = [this](const std::string&) {
      TestMachine& m = s.m;
      during = {m.terminal_released, m.row_text(1),     m.attr_at(1, 1), m.cursor_row(),
                m.cursor_col(),      m.cursor_hidden(), m.blink()};
      // The program changes the mode, writes on the page, and the host
      // talks meanwhile.
      m.bios_set_mode(1);
      m.video()[0] = 'Q';
      m.line_in("\x1b[6;1Hlater");
      m.advance(50);
      m.poll();
      return 0;
    };
  }
};

TEST(DosShell, RunsPlainAndComesBackExactly) {
  Shell sh;
  Page before = sh.s.page();
  dos_shell(sh.s.ctx);
  ASSERT_EQ(sh.s.m.commands.size(), 1u);
  EXPECT_EQ(sh.s.m.commands[0].command, "") << "the interpreter itself, no arguments";
  const DuringShell& d = sh.during;
  EXPECT_TRUE(d.released);
  EXPECT_EQ(d.row1, std::string(80, ' '));
  EXPECT_EQ(d.attr, 0x07);
  EXPECT_EQ(std::make_pair(d.cursor_row, d.cursor_col), std::make_pair(0, 0));
  EXPECT_FALSE(d.cursor_hidden);
  EXPECT_TRUE(d.blink);

  EXPECT_FALSE(sh.s.m.terminal_released);
  EXPECT_EQ(sh.s.m.terminal_reclaims, 1);
  EXPECT_EQ(sh.s.page(), before);
  EXPECT_EQ(sh.s.m.bios_mode(), 3);
  EXPECT_FALSE(sh.s.m.blink());
  int line, col;
  get_cursor(sh.s.ctx, line, col);
  EXPECT_EQ(std::make_pair(line, col), std::make_pair(5, 11));
  // The host's bytes waited and are shown after the saved screen.
  EXPECT_EQ(sh.s.ctx.serial.ring.count(), 11);
  test::show_ring(sh.s.ctx);
  EXPECT_EQ(sh.s.m.row_text(6).substr(4, 6), "before");
  EXPECT_EQ(sh.s.m.row_text(7).substr(0, 5), "later");
}

TEST(DosShell, NoInterpreterStillComesBack) {
  UiSession s;
  wire_commands(s.ctx.commands);
  s.fill_pattern();
  Page before = s.page();
  dos_shell(s.ctx);
  EXPECT_EQ(s.m.commands.size(), 1u);
  EXPECT_EQ(s.page(), before);
}

// From the square pull-down: the pull-down is back on the screen after the
// shell and then closes normally.
TEST(DosShell, FromTheSystemMenu) {
  Shell sh;
  Page before = sh.s.page();
  Page at_start{};
  size_t seen_at_return = 0;
  auto program = sh.s.m.on_command;
  sh.s.m.on_command = [&](const std::string& c) {
    // The last page before the shell's own plain screen.
    seen_at_return = sh.s.seen.size();
    for (const Page& p : sh.s.seen)
      if (UiSession::text(p, 1, 1, 80) != std::string(80, ' ')) at_start = p;
    return program(c);
  };
  sh.s.type({0x2064});  // d
  EXPECT_EQ(system_menu(sh.s.ctx), 0);
  EXPECT_EQ(sh.s.m.commands.size(), 1u);
  bool menu_back = false;
  for (size_t i = seen_at_return; i < sh.s.seen.size(); ++i)
    if (sh.s.seen[i] == at_start) menu_back = true;
  EXPECT_NE(at_start, before) << "the shell started over the open pull-down";
  EXPECT_TRUE(menu_back);
  EXPECT_EQ(sh.s.page(), before);
}

}  // namespace
}  // namespace orn
