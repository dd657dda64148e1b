// The main loop's local command keys, each through the dispatch table: the
// tool it opens and the screen and cursor it gives back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/program.h"
#include "keyboard/keymap_screens.h"
#include "serial/serial_state.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "tests/support/fixture.h"
#include "tests/ui/ui_fixture.h"
#include "ui/status_line.h"

namespace orn {
namespace {

using test::Page;
using test::UiSession;

TEST(KeymapScreens, SpaceSwitchesPagesAndEscGivesTheScreenBack) {
  for (bool mono : {false, true}) {
    UiSession s(mono);
    wire_commands(s.ctx.commands);
    s.fill_pattern();
    set_cursor(s.ctx, 7, 12);
    Page before = s.page();
    s.type({'x', keys::kSpace, keys::kSpace, keys::kSpace, keys::kEsc});
    dispatch_key(s.ctx, keys::kAltK);
    EXPECT_EQ(s.page(), before);
    EXPECT_EQ(s.m.cursor_row(), 7);
    EXPECT_EQ(s.m.cursor_col(), 11);
    EXPECT_FALSE(s.m.cursor_hidden());
    std::vector<int> pages;
    const std::array<std::string, kKeymapLines> pics[] = {keymap_picture(0), keymap_picture(1),
                                                          own_keys_page()};
    const char* titles[] = {"\xB5 Keyboard Map: NumLock OFF \xC6",
                            "\xB5 EDT Keyboard, NumLock ON \xC6\xCD",
                            "\xB5 ORN's Own Keys \xC6\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"};
    for (const Page& p : s.seen) {
      int shown = -1;
      for (int i = 0; i < kKeymapPages; ++i)
        if (UiSession::text(p, 1, 6, 29) == titles[i]) shown = i;
      if (shown < 0 || UiSession::text(p, 13, 7, 67) != pics[shown][10]) continue;
      if (pages.empty() || pages.back() != shown) pages.push_back(shown);
      EXPECT_EQ(UiSession::text(p, 25, 6, 40), "\xB5 <SP> For Next Screen \xB3 <ESC> To Exit \xC6");
      EXPECT_EQ(UiSession::attr(p, 10, 40), mono ? 0x70 : 0x30);
      EXPECT_EQ(UiSession::ch(p, 1, 1), 201);
    }
    EXPECT_EQ(pages, (std::vector<int>{0, 1, 2, 0}));
  }
}

// The map's last page names exactly the Alt letters ORN keeps for itself:
// each one that sends nothing to the host is there, and no other.
TEST(KeymapScreens, TheOwnKeysPageNamesEveryLocalAltLetter) {
  std::string page;
  for (const std::string& line : own_keys_page()) page += line + "\n";
  const std::pair<const char*, uint8_t> rows[] = {
      {"QWERTYUIOP", 0x10}, {"ASDFGHJKL", 0x1E}, {"ZXCVBNM", 0x2C}};
  for (const auto& [letters, first_scan] : rows) {
    for (int i = 0; letters[i]; ++i) {
      test::Session s;
      wire_commands(s.ctx.commands);
      s.open_line();
      dispatch_key(s.ctx, static_cast<KeyCode>((first_scan + i) << 8));
      bool local = s.machine.line_out().empty();
      bool listed = page.find(std::string("Alt-") + letters[i] + " ") != std::string::npos;
      EXPECT_EQ(local, listed) << "Alt-" << letters[i];
    }
  }
}

TEST(StatusLine, AltLTogglesIt) {
  UiSession s;
  wire_commands(s.ctx.commands);
  dispatch_key(s.ctx, keys::kAltL);
  EXPECT_EQ(s.m.row_text(1).substr(6, 4), "File");
  dispatch_key(s.ctx, keys::kAltL);
  EXPECT_EQ(s.m.row_text(1), std::string(80, ' '));
  EXPECT_EQ(s.m.line_out(), "");
}

TEST(MainLoop, AltSOpensTheSettingsMenu) {
  test::Session s;
  wire_commands(s.ctx.commands);
  s.open_line();
  s.ctx.settings.status_line_on = 1;
  std::string title;
  s.machine.on_wait = [&] {
    // row_text gives 80 characters even for a blank row, so this keeps row 4 as it stood at the
    // first wait.
    if (title.empty()) title = s.machine.row_text(4);
  };
  uint32_t t = s.machine.tick_count();
  s.machine.key(keys::kAltS, t + 1);  // one key a tick, as typed
  s.machine.key(keys::kEsc, t + 2);
  dispatch_key(s.ctx, keys::kAltS);
  EXPECT_NE(title.find("Terminal"), std::string::npos) << title;
}

// Alt-E, Alt-N and Alt-B switch local echo, what Enter sends and what
// Backspace sends while connected; none of them reaches the host, row 1
// says which are on, and a second press puts each back.
TEST(MainLoop, KeysSwitchEchoAndWhatEnterAndBackspaceSend) {
  struct Case {
    KeyCode toggle;
    KeyCode typed;
    const char* sent;    // by `typed`, switched on
    const char* flag;    // on row 1 after the line's name
    const char* echoed;  // on the screen
  } cases[] = {
      {keys::kAltE, 0x1E61, "a", " Echo", "a"},
      {keys::kAltN, keys::kEnter, "\n", " LF", ""},
      {keys::kAltB, keys::kBackspace, "\b", " BS", ""},
  };
  for (const Case& c : cases) {
    test::Session s;
    wire_commands(s.ctx.commands);
    s.open_line();
    draw_status_line(s.ctx, 1);
    dispatch_key(s.ctx, c.toggle);
    EXPECT_EQ(s.sent(), "") << c.flag;
    EXPECT_EQ(s.machine.row_text(1).substr(32, 13 + std::strlen(c.flag)),
              std::string("COM1 1200 8N1") + c.flag);
    dispatch_key(s.ctx, c.typed);
    EXPECT_EQ(s.sent(), c.sent) << c.flag;
    const uint8_t* run = nullptr;
    while (size_t n = comm_peek_run(s.ctx, &run, kRingSize))
      comm_take_run(s.ctx, term_feed(s.ctx, run, n));
    EXPECT_EQ(s.machine.row_text(2).substr(0, 1), *c.echoed ? c.echoed : " ") << c.flag;
    dispatch_key(s.ctx, c.toggle);
    EXPECT_EQ(s.machine.row_text(1).substr(32, 15), "COM1 1200 8N1  ") << c.flag;
    EXPECT_EQ(s.ctx.kbd.local_echo, 0);
    EXPECT_EQ(s.ctx.settings.enter_code, 0x0D);
    EXPECT_EQ(s.ctx.settings.backspace_code, 0x7F);
  }
}

}  // namespace
}  // namespace orn
