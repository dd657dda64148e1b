// The window stack on a patterned screen: what each window saves and gives
// back through nested opens, closes out of order and selects, its frames,
// the cursor it keeps, and the failures that must leave nothing behind.
#include "ui/windows.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/ui/ui_fixture.h"
#include "ui/display_state.h"
#include "ui/window_state.h"

namespace orn {
namespace {

using test::Page;
using test::UiSession;

// Edges are screen rows and columns counted from 1, all inclusive, and the frame lies on them. The
// interior is one cell smaller on each side: {5, 5, 15, 40} leaves rows 6 to 14 and columns 6 to
// 39.
struct Rect {
  int top, left, bottom, right;
};

// Three overlapping windows, each filled with its own letter and colour.
constexpr Rect kRects[] = {{5, 5, 15, 40}, {8, 20, 20, 60}, {2, 30, 10, 70}};
// The low four bits are the foreground and the high four the background, so 0x1E is colour 14 on
// colour 1.
constexpr uint8_t kAttrs[] = {0x1E, 0x2F, 0x4A};

// Opens kRects[i] in its own colour and fills it by plain screen writes, not through the window.
// That marks the right cells only because the window has just become the top one.
int open_marked(Context& ctx, int i) {
  const Rect& r = kRects[i];
  set_colour(ctx, kAttrs[i] & 15, kAttrs[i] >> 4);
  int w = win_open(ctx, r.top, r.left, r.bottom, r.right, 0);
  for (int row = r.top + 1; row < r.bottom; ++row) {
    set_screen_cursor(ctx, row, r.left + 1);
    // Stops short of both side frames: for columns 5 to 40 the run is 40 - 5 - 1 = 34 cells,
    // columns 6 to 39.
    write_hrun(ctx, static_cast<uint8_t>('A' + i), r.right - r.left - 1);
  }
  set_colour(ctx, 7, 0);
  return w;
}

// The page after opening only `which`, in that order, over the pattern.
Page reference(const std::vector<int>& which) {
  // A second session that never closes or selects anything, so the expected page rests on win_open
  // alone.
  UiSession s;
  s.fill_pattern();
  for (int i : which) open_marked(s.ctx, i);
  return s.page();
}

uint8_t corner(const Page& p, const Rect& r) { return UiSession::ch(p, r.top, r.left); }

// Runs all six orders of closing three windows, and compares the whole page after each close, not
// just at the end.
TEST(Windows, ClosingInAnyOrderLeavesExactlyTheWindowsStillOpen) {
  const std::vector<std::vector<int>> orders = {{2, 1, 0}, {1, 2, 0}, {0, 1, 2},
                                                {1, 0, 2}, {0, 2, 1}, {2, 0, 1}};
  for (const auto& order : orders) {
    SCOPED_TRACE(testing::PrintToString(order));
    UiSession s;
    s.fill_pattern();
    Page original = s.page();
    int ids[3];
    for (int i = 0; i < 3; ++i) ids[i] = open_marked(s.ctx, i);
    EXPECT_EQ(s.page(), reference({0, 1, 2}));
    std::vector<int> open = {0, 1, 2};
    for (int i : order) {
      EXPECT_EQ(win_close(s.ctx, ids[i]), 0);
      // Erasing keeps the others in the order they were opened, which decides who overlaps whom:
      // for {1, 0, 2} the expected stacks are {0, 2}, then {2}, then none.
      open.erase(std::find(open.begin(), open.end(), i));
      EXPECT_EQ(s.page(), reference(open)) << "after closing " << i;
    }
    EXPECT_EQ(s.page(), original);
    EXPECT_EQ(s.ctx.windows.open_count, 0);
    // -1 stands for "no window" in the stack's links, since 0 is a valid index.
    EXPECT_EQ(s.ctx.windows.top_window, -1);
    EXPECT_EQ(s.m.cursor_row(), 0);
    EXPECT_EQ(s.m.cursor_col(), 0);
  }
}

TEST(Windows, OnlyTheTopWindowHasADoubleFrame) {
  UiSession s;
  s.fill_pattern();
  int a = open_marked(s.ctx, 0);
  EXPECT_EQ(corner(s.page(), kRects[0]), 201);
  int b = open_marked(s.ctx, 1);
  EXPECT_EQ(corner(s.page(), kRects[0]), 218);
  // This corner, at 5,40, can be read because window 1 starts at row 8. The bottom right one, at
  // 15,40, lies under window 1 and is left out.
  EXPECT_EQ(UiSession::ch(s.page(), kRects[0].top, kRects[0].right), 191);
  EXPECT_EQ(UiSession::attr(s.page(), kRects[0].top, kRects[0].left), kAttrs[0])
      << "the lower frame keeps its window's colour";
  EXPECT_EQ(corner(s.page(), kRects[1]), 201);
  EXPECT_EQ(UiSession::ch(s.page(), kRects[1].bottom, kRects[1].right), 188);
  win_close(s.ctx, b);
  EXPECT_EQ(corner(s.page(), kRects[0]), 201);
  EXPECT_EQ(UiSession::ch(s.page(), kRects[0].bottom, kRects[0].left), 200);
  win_close(s.ctx, a);
}

// Window 2 is already on top, so only 0 and 1 need a real move.
TEST(Windows, SelectBringsAWindowToTheTopWithItsContents) {
  for (int chosen : {0, 1}) {
    UiSession s;
    s.fill_pattern();
    Page original = s.page();
    int ids[3];
    for (int i = 0; i < 3; ++i) ids[i] = open_marked(s.ctx, i);
    EXPECT_EQ(win_select(s.ctx, ids[chosen]), 0);
    std::vector<int> order = {0, 1, 2};
    // Selecting 0 gives the order {1, 2, 0}, selecting 1 gives {0, 2, 1}.
    order.erase(order.begin() + chosen);
    order.push_back(chosen);
    EXPECT_EQ(s.page(), reference(order)) << "as if " << chosen << " had been opened last";
    EXPECT_EQ(s.ctx.windows.top_window, ids[chosen]);
    // These closes follow the order of opening, not the new stack: window 2 goes first although it
    // now lies in the middle.
    for (int i : {2, 1, 0}) win_close(s.ctx, ids[i]);
    EXPECT_EQ(s.page(), original);
  }
}

TEST(Windows, NothingOpenIsAnError) {
  UiSession s;
  EXPECT_EQ(win_close(s.ctx, 0), -1);
  EXPECT_EQ(win_select(s.ctx, 0), -1);
  int w = win_open(s.ctx, 3, 3, 6, 20, 0);
  EXPECT_EQ(win_close(s.ctx, w + 1), -1) << "a free record is not a window";
  EXPECT_EQ(win_close(s.ctx, w), 0);
  // An index is dead once its window is closed; a second close is refused and not counted twice.
  EXPECT_EQ(win_close(s.ctx, w), -1);
}

// The interior is rows 6 to 9 and columns 11 to 29, so window positions run from 1,1 to 4,19. {5,
// 20} is one past both limits and {9, 50} far past; both land on 4,19, which is screen 9,29. The
// machine counts its cursor from 0, hence the + 1.
TEST(Windows, LocateClampsToTheInteriorAndTheCursorComesBack) {
  UiSession s;
  int w = win_open(s.ctx, 5, 10, 10, 30, 0);
  struct Case {
    int row, col, screen_row, screen_col;
  } cases[] = {{1, 1, 6, 11}, {4, 19, 9, 29}, {9, 50, 9, 29}, {5, 20, 9, 29}, {2, 3, 7, 13}};
  for (const Case& c : cases) {
    win_locate(s.ctx, w, c.row, c.col);
    EXPECT_EQ(s.m.cursor_row() + 1, c.screen_row) << c.row << "," << c.col;
    EXPECT_EQ(s.m.cursor_col() + 1, c.screen_col) << c.row << "," << c.col;
  }
  win_locate(s.ctx, w, 9, 50);
  int other = win_open(s.ctx, 1, 1, 25, 80, 0);
  win_close(s.ctx, other);
  EXPECT_EQ(s.m.cursor_row() + 1, 9) << "the window beneath gets its cursor back";
  EXPECT_EQ(s.m.cursor_col() + 1, 29);
  win_close(s.ctx, w);
}

TEST(Windows, ClearAndScrollUseTheWindowsOwnColour) {
  UiSession s;
  set_colour(s.ctx, 7, 0);
  int w = win_open(s.ctx, 5, 10, 10, 30, 0);
  win_set_colour(s.ctx, w, 14, 9);  // 9Eh: stored negative, used as the byte
  EXPECT_LT(s.ctx.windows.win[w].attr, 0);
  // The current colour now differs from the window's, so a clear that used the wrong one would
  // show. It must also still be 0x02 afterwards.
  set_colour(s.ctx, 2, 0);
  win_locate(s.ctx, w, 3, 4);
  win_clear(s.ctx, w);
  EXPECT_EQ(s.m.attr_at(6, 11), 0x9E);
  EXPECT_EQ(s.m.attr_at(9, 29), 0x9E);
  // The frame was drawn in 7 on 0 at the open, and win_set_colour does not repaint it.
  EXPECT_EQ(s.m.attr_at(10, 30), 0x07) << "the frame is not cleared";
  EXPECT_EQ(s.m.cursor_row() + 1, 6) << "homed";
  EXPECT_EQ(s.m.cursor_col() + 1, 11);
  EXPECT_EQ(s.ctx.display.current_attr, 0x02);
  set_screen_cursor(s.ctx, 6, 11);
  set_colour(s.ctx, 7, 1);
  write_char(s.ctx, 'x');
  win_scroll(s.ctx, w, 1, 1);
  EXPECT_EQ(s.m.char_at(7, 11), 'x') << "scrolled down a line";
  // The row uncovered by the scroll takes the window's colour, not the 7 on 1 just used for the
  // 'x'.
  EXPECT_EQ(s.m.attr_at(6, 11), 0x9E);
  win_close(s.ctx, w);
}

TEST(Windows, ExplodingOpenStaysInsideItsRectangle) {
  // The edge cases are the whole screen, with no cell outside it, two 2 by 2 windows that are all
  // frame, and a 3 by 3 one with a single interior cell.
  constexpr Rect rects[] = {{7, 7, 11, 45},   {5, 5, 11, 65},   {1, 1, 25, 80},
                            {10, 10, 11, 11}, {10, 10, 12, 12}, {3, 40, 4, 41}};
  for (const Rect& r : rects) {
    SCOPED_TRACE(testing::Message() << r.top << "," << r.left << "," << r.bottom << "," << r.right);
    UiSession plain, exploded;
    plain.fill_pattern();
    exploded.fill_pattern();
    int outside_writes = 0;
    Page before = exploded.page();
    win_open(plain.ctx, r.top, r.left, r.bottom, r.right, 0);
    win_open(exploded.ctx, r.top, r.left, r.bottom, r.right, 1);
    Page after = exploded.page();
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) {
        bool inside = row >= r.top && row <= r.bottom && col >= r.left && col <= r.right;
        // Only characters are compared here; the colours are covered by the comparison with the
        // plain page below.
        if (!inside && UiSession::ch(after, row, col) != UiSession::ch(before, row, col))
          ++outside_writes;
      }
    EXPECT_EQ(outside_writes, 0);
    EXPECT_EQ(after, plain.page()) << "ends as a plain open does";
  }
}

TEST(Windows, AFullTableRefusesAndKeepsTheStackWhole) {
  UiSession s;
  s.fill_pattern();
  Page original = s.page();
  std::vector<int> ids;
  for (int i = 0; i < kMaxWindows; ++i) {
    // The remainders keep every window on the screen, however many there are: rows reach 23 at
    // most and columns 78.
    int w = win_open(s.ctx, 1 + i % 20, 1 + i % 70, 4 + i % 20, 9 + i % 70, 0);
    // Fatal, because the rest of the test uses these indices.
    ASSERT_EQ(w, i);
    ids.push_back(w);
  }
  Page full = s.page();
  EXPECT_EQ(win_open(s.ctx, 2, 2, 5, 5, 0), -1);
  EXPECT_EQ(s.page(), full);
  EXPECT_EQ(s.ctx.windows.open_count, kMaxWindows);
  // The refused open must not have linked the last window to a successor.
  EXPECT_EQ(s.ctx.windows.win[ids.back()].above, -1);
  // Every second window goes first, from the top down, so many closes happen beneath windows still
  // open; the next loop takes the rest.
  for (int i = kMaxWindows - 1; i >= 0; i -= 2) win_close(s.ctx, ids[i]);
  for (int i = kMaxWindows - 2; i >= 0; i -= 2) win_close(s.ctx, ids[i]);
  EXPECT_EQ(s.page(), original);
}

TEST(Windows, AnOpenShortOfMemoryLeavesNoHalfMadeRecord) {
  UiSession s;
  s.fill_pattern();
  Page original = s.page();
  int a = win_open(s.ctx, 5, 5, 15, 40, 0);
  Page with_a = s.page();
  // The refused rectangle covers 13 by 41 cells, 1066 bytes of the page, against 100 to spare. The
  // small one further down covers 3 by 4 cells, 24 bytes.
  s.ctx.windows.save_budget = s.ctx.windows.save_bytes + 100;  // too little for the next
  EXPECT_EQ(win_open(s.ctx, 8, 20, 20, 60, 0), -1);
  EXPECT_EQ(s.page(), with_a) << "the window beneath keeps its double frame";
  EXPECT_EQ(s.ctx.windows.open_count, 1);
  EXPECT_EQ(s.ctx.windows.top_window, a);
  EXPECT_EQ(s.ctx.windows.win[a].above, -1);
  for (int i = 0; i < kMaxWindows; ++i) EXPECT_TRUE(i == a || !s.ctx.windows.win[i].in_use) << i;
  int small = win_open(s.ctx, 2, 2, 4, 5, 0);
  EXPECT_GE(small, 0) << "a window that fits still opens";
  win_close(s.ctx, small);
  win_close(s.ctx, a);
  EXPECT_EQ(s.page(), original);
  // Nothing stays charged to the budget, neither by the closed windows nor by the refused one.
  EXPECT_EQ(s.ctx.windows.save_bytes, 0u);
}

}  // namespace
}  // namespace orn
