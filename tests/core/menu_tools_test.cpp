// The menus and dialogs with the program's own tools behind them: the
// commands are wired as start-up wires them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "config/config_load.h"
#include "core/commands.h"
#include "dialer/dialer_state.h"
#include "terminal/terminal.h"
#include "tests/config/scratch.h"
#include "tests/support/fixture.h"
#include "tests/ui/menu_cases.h"
#include "transfer/transfer_protocols.h"
#include "ui/settings.h"

namespace orn {
namespace {

using test::highlights;
using test::MenuCase;
using test::menus;
using test::Page;
using test::shows;
using test::UiSession;

// Each acting letter starts its tool, whose file name prompt takes the Esc.
TEST(FileMenu, ActingLettersCloseThePullDown) {
  struct Case {
    KeyCode letter;
    const char* title;
  } cases[] = {{0x1474, "ORN Text File Upload"},
               {0x266C, "ORN Text File Capture"},
               {0x1F73, "ORN Screen Capture"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    UiSession s;
    wire_commands(s.ctx.commands);
    Page before = s.page();
    s.type({c.letter, keys::kEsc});
    EXPECT_EQ(file_menu(s.ctx), 0);
    EXPECT_EQ(s.page(), before);
    EXPECT_NE(s.find_seen(7, 10, c.title), nullptr);
    EXPECT_EQ(s.ctx.capture_on, 0);
    KeyCode k;
    s.m.advance(100);
    s.m.poll();
    EXPECT_FALSE(s.m.key_ready(k)) << "the tool took the Esc";
  }
}

// With the program's commands each transfer item opens its own row's
// window, in the table's order: Send then Receive for every row.
TEST(FileMenu, EachTransferItemOpensItsRowsWindow) {
  int item = 0;
  for (const TransferProtocol& row : transfer_protocols()) {
    for (bool sending : {true, false}) {
      const char* title = sending ? row.send_title : row.receive_title;
      SCOPED_TRACE(title);
      UiSession s;
      wire_commands(s.ctx.commands);
      std::vector<KeyCode> keys(item++, keys::kDown);
      keys.push_back(keys::kEnter);
      for (int i = 0; i < 4; ++i) keys.push_back(keys::kEsc);
      s.type(keys);
      EXPECT_EQ(file_menu(s.ctx), 0);
      bool shown = false;
      for (const Page& p : s.seen)
        for (int r = 1; r <= 25 && !shown; ++r)
          shown = UiSession::text(p, r, 1, 80).find(title) != std::string::npos;
      EXPECT_TRUE(shown);
    }
  }
}

TEST(SystemMenu, HelpReturnsToTheSamePullDown) {
  UiSession s;
  wire_commands(s.ctx.commands);
  const MenuCase& sys = menus()[0];
  s.type({0x2368, keys::kEsc, keys::kDown, keys::kEsc});  // h, leave help, move, leave
  EXPECT_EQ(system_menu(s.ctx), 0);
  bool help_seen = false, back_after_help = false;
  for (const Page& p : s.seen) {
    if (UiSession::text(p, 3, 7, 13) == "ORN Help Menu")
      help_seen = true;
    else if (help_seen && shows(p, sys))
      back_after_help = true;
  }
  EXPECT_TRUE(help_seen);
  EXPECT_TRUE(back_after_help);
  EXPECT_EQ(highlights(s, sys), (std::vector<int>{0, 3, 0})) << "H moved it, Down wrapped";
}

TEST(ModemMenu, NumberKeepsThePullDownOpen) {
  UiSession s;
  wire_commands(s.ctx.commands);
  const MenuCase& modem = menus()[2];
  std::snprintf(s.ctx.settings.phone_numbers[0], 41, "1");
  std::snprintf(s.ctx.settings.phone_numbers[1], 41, "2");
  s.type({0x316E, keys::kEsc, keys::kUp, keys::kEsc});  // the first Esc leaves the Number window
  EXPECT_EQ(modem_menu(s.ctx), 0);
  EXPECT_EQ(highlights(s, modem), (std::vector<int>{0, 3, 2}));
}

using MakeConfigFile = test::ScratchDir;

TEST_F(MakeConfigFile, LoadConfigLeavesTheOldScreenFileAndPaintsTheNewOne) {
  write("A.VT", "name=A\n");
  write("B.VT", "name=B\n");
  test::Session s;
  wire_commands(s.ctx.commands);
  s.open_line();
  set_text(s.ctx.config_path, "A.VT");
  write("A.SCR", std::string("\x01\x00\x01\x00\x00\x00", 6) + std::string(3840, ' '));
  // A Suspend of B left a screen with the cursor at line 3, column 7.
  std::string scr(6 + 3840, ' ');
  scr[0] = 3, scr[1] = 0, scr[2] = 7, scr[3] = 0, scr[4] = 0, scr[5] = 0;
  scr[6] = 'B';
  write("B.SCR", scr);
  uint32_t t = s.machine.tick_count();
  s.machine.key(0x266C, t + 1);  // L, then 'b' in the selection window
  s.machine.key(0x3062, t + 2);
  EXPECT_EQ(settings_menu(s.ctx), 0);
  EXPECT_STREQ(s.ctx.config_path, "B.VT");
  EXPECT_FALSE(std::filesystem::exists("A.SCR")) << "the configuration left is not suspended";
  EXPECT_EQ(s.machine.char_at(2, 1), 'B');
  int line, col;
  get_cursor(s.ctx, line, col);
  EXPECT_EQ(line, 3);
  EXPECT_EQ(col, 7);
}

// A new phone list makes a number picked from the old one meaningless.
TEST_F(MakeConfigFile, ReadingAConfigurationDropsThePickedNumber) {
  write("HOST.VT", "name=Lab\nphone=9\n");
  test::Session s;
  wire_commands(s.ctx.commands);
  set_text(s.ctx.config_path, "HOST.VT");
  set_text(s.ctx.dialer.selected_number, "2");
  set_text(s.ctx.dialer.host_label, "old host");
  ASSERT_EQ(load_configuration(s.ctx, 0), 1);
  EXPECT_STREQ(s.ctx.dialer.selected_number, "");
  EXPECT_STREQ(s.ctx.dialer.host_label, "");
}

}  // namespace
}  // namespace orn
