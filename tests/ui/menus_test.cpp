// The pull-downs: where they open, their items and colours on colour and
// monochrome, the highlight keys, the letters, the walk along the bar, and
// what Exit, Suspend, Help and Hangup do.
#include "ui/menus.h"

#include <gtest/gtest.h>

#include "tests/ui/menu_cases.h"
#include "tests/ui/ui_fixture.h"
#include "ui/status_line.h"
#include "ui/window_state.h"

namespace orn {
namespace {

using keys::kDown;
using keys::kEnter;
using keys::kEsc;
using keys::kLeft;
using keys::kRight;
using keys::kUp;
using test::highlights;
using test::item_attr;
using test::MenuCase;
using test::menus;
using test::Page;
using test::shows;
using test::UiSession;

// Esc is queued before the menu opens, so m.open returns without further input, and what it drew
// is read afterwards from the pages kept in s.seen.
TEST(PullDowns, OpenWhereStatedWithTheirItemsAndColours) {
  for (bool mono : {false, true}) {
    for (const MenuCase& m : menus()) {
      SCOPED_TRACE(std::string(m.name) + (mono ? " mono" : " colour"));
      UiSession s(mono);
      s.fill_pattern();
      draw_status_line(s.ctx, 1);
      // Taken after the status line is drawn, so the comparison after Esc also covers the title on
      // row 1 going back to its normal colour.
      Page before = s.page();
      s.type({keys::kEsc});
      EXPECT_EQ(m.open(s.ctx), 0);
      EXPECT_EQ(s.page(), before) << "Esc gives the screen back as it was";
      // The loop leaves this at the last page that shows the menu's frame; it points into s.seen
      // and is not a copy.
      const Page* open = nullptr;
      for (const Page& p : s.seen)
        if (shows(p, m)) open = &p;
      ASSERT_NE(open, nullptr);
      EXPECT_EQ(UiSession::text(*open, 1, m.title_col, static_cast<int>(strlen(m.title))), m.title);
      // The high half of an attribute is the background and the low half the foreground: 0x47 is
      // light grey on red while the menu is open, 0x30 black on cyan once it has closed.
      EXPECT_EQ(UiSession::attr(*open, 1, m.title_col), mono ? 0xF0 : 0x47);
      EXPECT_EQ(UiSession::attr(s.page(), 1, m.title_col), mono ? 0x70 : 0x30);
      // The inside is right - left - 1 columns wide: 11 - 1 - 1 = 9 for the system menu, which is
      // the width of its padded items.
      EXPECT_EQ(UiSession::text(*open, m.top + 1, m.left + 1, m.right - m.left - 1),
                std::string(m.right - m.left - 1, ' '))
          << "the first row inside stays empty";
      // Items start two rows below the top edge, after the blank row: with top at 2 the system
      // menu's four items lie on rows 4 to 7. No key has moved the highlight, so it is on item 0.
      for (int i = 0; i < static_cast<int>(m.items.size()); ++i) {
        const std::string& item = m.items[i];
        EXPECT_EQ(UiSession::text(*open, m.top + 2 + i, m.left + 1, item.size()), item);
        EXPECT_EQ(UiSession::attr(*open, m.top + 2 + i, m.left + 1), item_attr(mono, i == 0));
      }
    }
  }
}

TEST(PullDowns, StatusLineOffLeavesRowOneBlank) {
  for (const MenuCase& m : menus()) {
    UiSession s;
    // The test rests on a new session having the status line off; this stops it if that default
    // changes.
    ASSERT_EQ(s.ctx.settings.status_line_on, 0);
    s.type({keys::kEsc});
    m.open(s.ctx);
    ASSERT_FALSE(s.seen.empty());
    for (const Page& p : s.seen) {
      EXPECT_EQ(UiSession::text(p, 1, 1, 80), std::string(80, ' ')) << m.name;
      EXPECT_EQ(UiSession::attr(p, 1, m.title_col), 0x07) << m.name;
    }
    // The checks above would also pass on pages where no menu was drawn, so at least one page must
    // show it.
    bool opened = false;
    for (const Page& p : s.seen) opened |= shows(p, m);
    EXPECT_TRUE(opened) << m.name;
  }
}

// Up from item 0 wraps to the last item and Down from there wraps back: for the file menu's 11
// items the sequence is 0, 10, 0, 1.
TEST(PullDowns, UpAndDownWrap) {
  for (const MenuCase& m : menus()) {
    UiSession s;
    s.type({keys::kUp, keys::kDown, keys::kDown, keys::kEsc});
    m.open(s.ctx);
    int last = static_cast<int>(m.items.size()) - 1;
    EXPECT_EQ(highlights(s, m), (std::vector<int>{0, last, 0, 1})) << m.name;
  }
}

// An arrow closes the pull-down, restores the page and returns the neighbour's Alt key without
// opening that menu itself: from File, Left gives Alt-X and Right gives Alt-S.
TEST(PullDowns, LeftAndRightReturnTheNeighbour) {
  for (const MenuCase& m : menus()) {
    for (bool right : {false, true}) {
      UiSession s;
      Page before = s.page();
      s.type({right ? keys::kRight : keys::kLeft});
      EXPECT_EQ(m.open(s.ctx), right ? m.right_key : m.left_key) << m.name;
      EXPECT_EQ(s.page(), before);
    }
  }
}

TEST(PullDowns, ArrowsWalkTheBarInACircle) {
  UiSession s;
  // One key for each menu opened: modem, Right to system, Right to file, Left to system, Left to
  // modem, and a last Left that returns Alt-S.
  s.type({keys::kRight, keys::kRight, keys::kLeft, keys::kLeft, keys::kLeft});
  // A pull-down returns its neighbour's key, which opens that one next.
  const std::pair<KeyCode, KeyCode (*)(Context&)> bar[] = {
      {keys::kAltX, &system_menu}, {keys::kAltF, &file_menu}, {keys::kAltM, &modem_menu}};
  KeyCode k = keys::kAltM;
  // A pass that finds no entry for k leaves walking false and ends the loop, which is how Alt-S
  // stops the walk.
  for (bool walking = true; walking;) {
    walking = false;
    for (const auto& [key, open] : bar)
      if (key == k) {
        k = open(s.ctx);
        walking = true;
        break;
      }
  }
  // A menu can be on several pages in a row, so a name is added only when it differs from the last
  // one.
  std::vector<std::string> walked;
  for (const Page& p : s.seen)
    for (const MenuCase& m : menus())
      if (shows(p, m) && (walked.empty() || walked.back() != m.name)) walked.push_back(m.name);
  // The last Left names the Settings pull-down, which the walk leaves
  // out: it ends there without a key going to the host.
  EXPECT_EQ(walked, (std::vector<std::string>{"modem", "system", "file", "system", "modem"}));
  EXPECT_EQ(s.m.line_out(), "");
  EXPECT_EQ(s.ctx.windows.open_count, 0);
}

// A protocol's letter goes to its Send item, and pressed again it switches between Send and
// Receive: x from item 0 gives 2, 3, then 2 again. The low byte of a key code is the character,
// the high byte the scan code.
TEST(FileMenu, ProtocolLettersOnlyMoveTheHighlight) {
  struct Case {
    std::vector<KeyCode> keys;
    std::vector<int> seq;
  } cases[] = {
      {{0x2D78, 0x2D78, 0x2D78}, {0, 2, 3, 2}},  // x x x
      {{keys::kAltK}, {0, 1}},                   // Alt-K from Kermit Send
      {{0x1579, 0x1579}, {0, 4, 5}},             // y y
      {{0x2C7A, keys::kDown, 0x2C7A}, {0, 6, 7, 6}},
  };
  // Relies on the file menu being the second entry of menus().
  const MenuCase& file = menus()[1];
  for (const Case& c : cases) {
    UiSession s;
    // The keys are copied because the case is const, and Esc is added so that the menu returns.
    std::vector<KeyCode> keys = c.keys;
    keys.push_back(keys::kEsc);
    s.type(keys);
    EXPECT_EQ(file_menu(s.ctx), 0);
    EXPECT_EQ(highlights(s, file), c.seq);
  }
}

// The transfer items are the table's rows: a fifth row is two more items
// in a longer window, its first letter pairs them, and each item runs the
// one transfer command with its row's number and direction.
TEST(FileMenu, TransferItemsComeFromTheProtocolTable) {
  // The defaults are values the menu cannot pass, since the table's numbers start at 10 and a
  // direction is 0 or 1, so they remain if no transfer ran.
  struct Ran {
    int protocol = 0;
    int sending = -1;
  };
  // Static, so that the transfer lambda can write to it without a capture.
  static Ran ran;
  // A null name marks the table's end. Numbers run from 10 to 14, so a menu that passed the row
  // index in place of the table's number would fail.
  auto five = [](int index, int& protocol) -> const char* {
    static const char* const kNames[] = {"Kermit", "Xmodem", "Ymodem", "Zmodem", "Bmodem"};
    if (index < 0 || index >= 5) return nullptr;
    protocol = 10 + index;
    return kNames[index];
  };
  // Two items to a row, Send first: three Downs reach item 3, which is row 1 receiving, so {11,
  // 0}. With 13 items, four Ups from the top pass 12, 11 and 10 and stop at 9, Bmodem Receive.
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    Ran expect;
  } cases[] = {
      {"enter on the first", {kEnter}, {10, 1}},
      {"down three", {kDown, kDown, kDown, kEnter}, {11, 0}},
      {"the fifth's letter twice", {0x3062, 0x3062, kEnter}, {14, 0}},
      {"up from the top wraps to the tools", {kUp, kUp, kUp, kUp, kEnter}, {14, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiSession s;
    s.ctx.commands.transfer_protocol_name = five;
    s.ctx.commands.transfer = [](Context&, int protocol, bool sending) {
      ran = {protocol, sending ? 1 : 0};
    };
    // The static result outlives a case, so it is reset before each one.
    ran = {};
    s.type(c.keys);
    EXPECT_EQ(file_menu(s.ctx), 0);
    EXPECT_EQ(ran.protocol, c.expect.protocol);
    EXPECT_EQ(ran.sending, c.expect.sending);
    ASSERT_FALSE(s.seen.empty());
    // Item 8 is on row 4 + 8 = 12, and the bottom edge moves from row 16 to 18.
    const Page& first = s.seen.front();
    EXPECT_EQ(UiSession::text(first, 12, 6, 16), " Bmodem Send    ");
    EXPECT_EQ(UiSession::text(first, 13, 6, 16), " Bmodem Receive ");
    EXPECT_EQ(UiSession::text(first, 16, 6, 16), " Screen Image   ");
    EXPECT_EQ(UiSession::ch(first, 18, 22), 188) << "the window grows by the two items";
  }
}

// Exit and Suspend both set exit_requested; drop_dtr_on_exit tells them apart. Exit asks only
// while there is carrier, and n or Esc then leaves both flags at 0.
TEST(SystemMenu, ExitAndSuspend) {
  struct Case {
    const char* name;
    bool carrier;
    std::vector<KeyCode> keys;
    bool asked;
    uint8_t exit_requested, drop_dtr;
  } cases[] = {
      {"exit without carrier asks nothing", false, {0x1265}, false, 1, 1},
      {"exit with carrier, no", true, {0x1265, 0x316E}, true, 0, 0},
      {"exit with carrier, esc", true, {0x1265, keys::kEsc}, true, 0, 0},
      {"exit with carrier, y", true, {0x1265, 0x1579}, true, 1, 1},
      {"enter on exit, Y", true, {keys::kEnter, 0x1559}, true, 1, 1},
      {"suspend with carrier", true, {0x1F73}, false, 1, 0},
      {"suspend without carrier", false, {keys::kDown, keys::kEnter}, false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiSession s;
    s.m.line().dcd_line = c.carrier;
    s.ctx.drop_dtr_on_exit = 0;
    Page before = s.page();
    s.type(c.keys);
    EXPECT_EQ(system_menu(s.ctx), 0);
    EXPECT_EQ(s.ctx.exit_requested, c.exit_requested);
    EXPECT_EQ(s.ctx.drop_dtr_on_exit, c.drop_dtr);
    // Checked both ways: the question must also be absent where none is expected.
    EXPECT_EQ(s.find_seen(9, 11, "OK to End ORN Session (Y/N)? ") != nullptr, c.asked);
    EXPECT_EQ(s.page(), before) << "the pull-down closes";
  }
}

// A program ORN started or a connection it made ends with ORN: Suspend
// asks before it goes on; a device's line is suspended at once.
TEST(SystemMenu, SuspendAsksFirstWhenTheLineCannotOutliveOrn) {
  struct Case {
    const char* name;
    bool outlives;
    std::vector<KeyCode> keys;
    bool asked;
    uint8_t exit_requested;
  } cases[] = {
      {"a device", true, {0x1F73}, false, 1},
      {"a program, no", false, {0x1F73, 0x316E}, true, 0},
      {"a program, y", false, {0x1F73, 0x1579}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiSession s;
    s.m.line().outlives = c.outlives;
    // Starts at 1, unlike in the test above, so that a Suspend that goes on is seen to clear it
    // and a refused one to leave it alone.
    s.ctx.drop_dtr_on_exit = 1;
    s.type(c.keys);
    EXPECT_EQ(system_menu(s.ctx), 0);
    EXPECT_EQ(s.ctx.exit_requested, c.exit_requested);
    EXPECT_EQ(s.ctx.drop_dtr_on_exit, c.exit_requested ? 0 : 1);
    EXPECT_EQ(s.find_seen(9, 11, "Line Ends With ORN: Go On (Y/N)? ") != nullptr, c.asked);
  }
}

TEST(ModemMenu, HangupDropsDtr) {
  UiSession s;
  // Drops the modem line changes recorded so far, so that front() below is the first one Hangup
  // makes.
  s.m.line().modem.clear();
  s.type({0x2368});
  EXPECT_EQ(modem_menu(s.ctx), 0);
  ASSERT_FALSE(s.m.line().modem.empty());
  EXPECT_FALSE(s.m.line().modem.front().dtr);
}

}  // namespace
}  // namespace orn
