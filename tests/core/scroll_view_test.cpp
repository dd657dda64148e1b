// The scrollback view in the running session: Shift-PgUp opens it over the
// display, its keys page, move and find, and Esc (or any key of the host's)
// shows the live screen again exactly as it stands; the live screen and the
// ring go on taking the host's bytes while it is open.
#include "ui/scroll_view.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/program.h"
#include "terminal/scrollback.h"
#include "terminal/terminal_state.h"
#include "tests/support/fixture.h"
#include "ui/status_line.h"
#include "ui/windows.h"

namespace orn {
namespace {

std::string trimmed(std::string s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

// Row 1..25 of a page.
std::string row_of(const uint8_t* page, int row) {
  std::string s;
  for (int c = 0; c < kScreenCols; ++c)
    s += static_cast<char>(page[((row - 1) * kScreenCols + c) * 2]);
  return trimmed(s);
}

std::string numbered(int from, int to, int error_every = 0) {
  std::string text;
  for (int i = from; i <= to; ++i) {
    text += "line " + std::to_string(i);
    if (error_every && i % error_every == 0) text += " boot Error";
    text += "\r\n";
  }
  return text;
}

struct ViewSession : test::Session {
  ViewSession() {
    open_line();
    draw_status_line(ctx, 1);
  }
  // Bytes from the host, taken as the main loop takes them.
  void host(const std::string& bytes) {
    machine.line_in(bytes);
    main_loop(ctx);
  }
  void press(KeyCode k) { dispatch_key(ctx, k); }
  std::string shown(int row) const { return row_of(ctx.plat.shown_page(), row); }
  std::string live(int row) const { return row_of(ctx.plat.video(), row); }
  bool covered() const { return ctx.plat.shown_page() != ctx.plat.video(); }
};

// 100 lines from the top: lines 1-77 scroll off, 78-100 stay on lines 1-23.
TEST(ScrollView, ItsKeysPageAndMoveThroughTheHistoryAndBackToTheLiveScreen) {
  ViewSession s;
  s.host(numbered(1, 100));
  ASSERT_EQ(s.ctx.term.scrollback.count(), 77);
  struct Step {
    const char* what;
    KeyCode key;
    std::string top, bottom, where;
  };
  const Step steps[] = {
      {"Shift-PgUp opens a page up", keys::kShiftPgUp, "line 54", "line 77", "lines 54-77 of 101"},
      {"and pages on", keys::kShiftPgUp, "line 30", "line 53", "lines 30-53 of 101"},
      {"Up", keys::kUp, "line 29", "line 52", "lines 29-52"},
      {"Down", keys::kDown, "line 30", "line 53", "lines 30-53"},
      {"PgUp pages as well", keys::kPgUp, "line 6", "line 29", "lines 6-29"},
      {"a page up stops at the oldest line", keys::kShiftPgUp, "line 1", "line 24", "lines 1-24"},
      {"so does Up", keys::kUp, "line 1", "line 24", "lines 1-24"},
      {"Shift-PgDn", keys::kShiftPgDn, "line 25", "line 48", "lines 25-48"},
      {"End: the live screen", keys::kEnd, "line 78", "", "live screen, 77 lines above"},
      {"no further down", keys::kShiftPgDn, "line 78", "", "live screen"},
      {"Home", keys::kHome, "line 1", "line 24", "lines 1-24"},
      {"PgDn", keys::kPgDn, "line 25", "line 48", "lines 25-48"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    s.press(step.key);
    ASSERT_TRUE(s.covered());
    EXPECT_EQ(s.shown(2), step.top);
    EXPECT_EQ(s.shown(25), step.bottom);
    EXPECT_NE(s.shown(1).find("Scrollback: " + step.where), std::string::npos) << s.shown(1);
  }
  std::vector<std::string> live_rows;
  for (int r = 1; r <= 25; ++r) live_rows.push_back(s.live(r));
  s.press(keys::kEsc);
  EXPECT_FALSE(scroll_view_open(s.ctx));
  EXPECT_FALSE(s.covered()) << "the live page is shown again";
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(s.live(r), live_rows[r - 1]) << "row " << r;
  EXPECT_EQ(s.live(2), "line 78");
  EXPECT_EQ(s.sent(), "") << "none of the view's keys went to the host";
}

// The live screen and the ring take what arrives while the view is open;
// the view keeps its place, and leaving it shows all of it.
TEST(ScrollView, BytesReceivedWhileItIsOpenAreShownWhenItCloses) {
  ViewSession s;
  struct Seen {
    bool covered;
    std::string row1, top, bottom, live_bottom;
  };
  // The last look at each tick is after the main loop took all of it.
  std::map<uint32_t, Seen> at;
  s.machine.on_wait = [&] {
    at[s.machine.tick_count()] = {s.covered(), s.shown(1), s.shown(2), s.shown(25), s.live(25)};
  };
  s.machine.line_in(numbered(1, 100), 1000);
  // The key's own scan code: the code's high byte would read as a release.
  s.machine.key_event({key_scan(keys::kPgUp), keys::kShiftPgUp}, 1100);
  s.machine.line_in(numbered(101, 130), 1200);
  s.machine.key(keys::kEnd, 1300);
  s.machine.line_in(numbered(131, 131), 1400);
  s.machine.key(keys::kEsc, 1500);
  main_loop(s.ctx);

  EXPECT_EQ(at[1100].top, "line 54");
  const Seen& after_bytes = at[1200];
  EXPECT_TRUE(after_bytes.covered);
  EXPECT_EQ(after_bytes.top, "line 54") << "the view stays where it was";
  EXPECT_NE(after_bytes.row1.find("lines 54-77 of 131"), std::string::npos) << after_bytes.row1;
  EXPECT_EQ(after_bytes.live_bottom, "") << "the cursor's line";
  EXPECT_EQ(s.live(24), "line 131");
  EXPECT_EQ(at[1300].bottom, "") << "at its end the view is the live screen";
  EXPECT_EQ(at[1300].top, "line 108");
  EXPECT_EQ(at[1400].top, "line 109") << "and follows it as lines come";
  EXPECT_FALSE(s.covered());
  EXPECT_EQ(s.live(2), "line 109");
  EXPECT_EQ(s.live(24), "line 131");
  // Nothing was lost: the ring and the screen hold every line in order.
  const Scrollback& ring = s.ctx.term.scrollback;
  ASSERT_EQ(ring.count(), 108);
  for (uint64_t n = ring.oldest(); n < ring.fed(); ++n) {
    const uint8_t* cells = ring.line(n);
    std::string text;
    for (int c = 0; c < 9; ++c) text += static_cast<char>(cells[c * 2]);
    EXPECT_EQ(trimmed(text), "line " + std::to_string(n + 1));
  }
}

// Lines the ring lets go while the view shows them: it moves to the
// oldest line still held.
TEST(ScrollView, AViewOnLinesTheRingDropsMovesToTheOldestItHolds) {
  ViewSession s;
  s.ctx.settings.scrollback_lines = 30;
  s.machine.line_in(numbered(1, 100), 1000);
  s.machine.key(keys::kHome, 1100);
  s.machine.line_in(numbered(101, 110), 1200);
  std::map<uint32_t, std::string> top;
  s.machine.on_wait = [&] { top[s.machine.tick_count()] = s.shown(2); };
  s.press(keys::kShiftPgUp);
  main_loop(s.ctx);
  EXPECT_EQ(top[1100], "line 48");
  EXPECT_EQ(top[1200], "line 58");
  EXPECT_NE(s.shown(1).find("lines 1-24 of 54"), std::string::npos) << s.shown(1);
}

TEST(ScrollView, FindLooksForTypedTextInEarlierLinesOneAfterAnother) {
  ViewSession s;
  s.host(numbered(1, 100, 27));  // errors on lines 27, 54 and 81
  s.press(keys::kShiftPgUp);     // lines 54-77
  auto type = [&](const std::string& text) {
    for (char c : text) s.press(static_cast<KeyCode>(static_cast<uint8_t>(c)));
  };
  s.press('/');
  type("ERRORX");
  s.press(keys::kBackspace);
  EXPECT_EQ(s.shown(1).substr(0, 22), " Find earlier: ERROR_ ");
  s.press(keys::kEnter);
  // In sight already: it stays and the text is marked.
  EXPECT_EQ(s.shown(2), "line 54 boot Error");
  uint8_t marked = s.ctx.plat.shown_page()[(1 * kScreenCols + 13) * 2 + 1];
  uint8_t plain = s.ctx.plat.shown_page()[(1 * kScreenCols + 2) * 2 + 1];
  EXPECT_NE(marked, plain);
  s.press('n');
  EXPECT_EQ(s.shown(14), "line 27 boot Error") << "brought into sight mid-page";
  EXPECT_EQ(s.shown(2), "line 15");
  s.press('n');
  EXPECT_EQ(s.shown(2), "line 15") << "none earlier: the view stays";
  EXPECT_EQ(s.machine.beeps, 1);
  EXPECT_NE(s.shown(1).find("Not found: ERROR"), std::string::npos) << s.shown(1);
  // Esc while typing stops the typing, not the view.
  s.press('/');
  type("abc");
  s.press(keys::kEsc);
  EXPECT_TRUE(scroll_view_open(s.ctx));
  EXPECT_EQ(s.shown(1).find("Find"), std::string::npos);
  EXPECT_EQ(s.sent(), "");
}

TEST(ScrollView, AnyOtherKeyLeavesItAndGoesOnToTheHost) {
  struct Case {
    const char* what;
    KeyCode key;
    std::string sent;
  };
  const Case cases[] = {
      {"a letter", 'x', "x"},
      {"Enter", keys::kEnter, "\r"},
      {"n with nothing to find again", 'n', "n"},
      {"Left", keys::kLeft, "\x1b[D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ViewSession s;
    s.host(numbered(1, 40));
    s.press(keys::kShiftPgUp);
    ASSERT_TRUE(s.covered());
    s.press(c.key);
    EXPECT_FALSE(s.covered());
    EXPECT_EQ(s.sent(), c.sent);
  }
}

TEST(ScrollView, AWindowOpenedOverItIsDrawnOnTheLiveScreenAndShown) {
  ViewSession s;
  s.host(numbered(1, 40));
  s.press(keys::kShiftPgUp);
  int w = win_open(s.ctx, 10, 10, 14, 40, 0);
  ASSERT_GE(w, 0);
  EXPECT_FALSE(s.covered());
  EXPECT_FALSE(scroll_view_open(s.ctx));
  win_close(s.ctx, w);
}

// Without a scrollback the Shift-PgUp and Shift-PgDn are PgUp and PgDn to
// the host; with one, Shift-PgDn on the live screen is too.
TEST(ScrollView, WithoutOneTheShiftedKeysGoToTheHostAsTheyAre) {
  for (uint32_t lines : {0u, kDefaultScrollbackLines}) {
    SCOPED_TRACE(lines);
    ViewSession s;
    s.ctx.settings.scrollback_lines = lines;
    s.host(numbered(1, 40));
    if (!lines) {
      s.press(keys::kShiftPgUp);
      EXPECT_FALSE(s.covered());
    }
    s.press(keys::kShiftPgDn);
    EXPECT_FALSE(s.covered());
    EXPECT_EQ(s.sent(), lines ? "\x1b[6~" : "\x1b[5~\x1b[6~");
  }
}

}  // namespace
}  // namespace orn
