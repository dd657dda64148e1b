// Printable text: pending wrap, autowrap off, margins, 132 columns, insert
// mode, double-width lines, colours and reverse screen.
#include <gtest/gtest.h>

#include "terminal/terminal_state.h"
#include "tests/terminal/fixture.h"
#include "ui/display_state.h"

namespace orn::test {
namespace {

// Checks where printable characters land and in which colours. A character in the last column does
// not move the cursor on; it sets a pending wrap that the next character carries out, and many
// tests here turn on which controls cancel it. Text is fed through a Term and read back from video
// memory, with positions counted from 1. Attribute bytes hold the ink in the low four bits and the
// background in the high four. The last test calls the window scroll directly, on screen rows that
// lie one below the terminal's line numbers.
const std::string kEsc = "\x1b";
const std::string kCsi = "\x1b[";

TEST(PendingWrap, CharacterInColumn80WaitsForTheNext) {
  Term t;
  t.feed(rep('a', 80));
  EXPECT_EQ(t.line(1), rep('a', 80));
  EXPECT_EQ(t.cursor(), std::make_pair(1, 80));
  EXPECT_EQ(t.ctx.term.pending_wrap, 1);
  t.feed("b");
  EXPECT_EQ(t.line(2), "b");
  EXPECT_EQ(t.cursor(), std::make_pair(2, 2));
}

TEST(PendingWrap, ControlsInBetweenActInColumn80) {
  struct Case {
    const char* name;
    std::string between;
    std::string line1, line2;
    std::pair<int, int> cursor;
  };
  const Case cases[] = {
      {"CR cancels", "\r", "b" + rep('a', 79), "", {1, 2}},
      {"BS cancels", "\b", rep('a', 78) + "ba", "", {1, 80}},
      {"LF cancels, column kept", "\n", rep('a', 80), rep(' ', 79) + "b", {2, 80}},
      {"HT leaves it pending", "\t", rep('a', 80), "b", {2, 2}},
      {"IND leaves it pending", kEsc + "D", rep('a', 80), "", {3, 2}},
      {"CUF leaves it pending", kCsi + "C", rep('a', 80), "b", {2, 2}},
      {"CUB cancels", kCsi + "D", rep('a', 78) + "ba", "", {1, 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Term t;
    t.feed(rep('a', 80) + c.between + "b");
    EXPECT_EQ(t.line(1), c.line1);
    EXPECT_EQ(t.line(2), c.line2);
    EXPECT_EQ(t.cursor(), c.cursor);
  }
}

TEST(PendingWrap, AutowrapOffOverwritesColumn80) {
  Term t;
  // With autowrap off x, y and z are each drawn in column 80, so the last one remains.
  t.feed(kCsi + "?7l" + rep('a', 79) + "xyz");
  EXPECT_EQ(t.line(1), rep('a', 79) + "z");
  EXPECT_EQ(t.line(2), "");
  EXPECT_EQ(t.cursor(), std::make_pair(1, 80));
}

TEST(PendingWrap, OnBottomMarginScrollsTheRegionOnly) {
  Term t;
  t.fill_lines();
  t.feed(kCsi + "5;10r" + kCsi + "10;80Hxy");
  EXPECT_EQ(t.column1(), "ABCDFGHIJyKLMNOPQRSTUVWX");
  EXPECT_EQ(t.line(9), "J" + rep('J', 78) + "x");
  EXPECT_EQ(t.cursor(), std::make_pair(10, 2));
}

TEST(PendingWrap, BelowTheBottomMarginMovesUpToItAndScrolls) {
  Term t;
  t.fill_lines();
  t.feed(kCsi + "5;10r" + kCsi + "20;80Hxy");
  EXPECT_EQ(t.column1(), "ABCDFGHIJyKLMNOPQRSTUVWX");
  EXPECT_EQ(t.at(20, 80), 'x');
  EXPECT_EQ(t.cursor(), std::make_pair(10, 2));
}

TEST(Columns132, HiddenColumnsAreCountedNotDrawn) {
  Term t;
  t.feed(kCsi + "?3h");
  EXPECT_EQ(t.ctx.term.columns, 132);
  std::string text;
  // Digits repeat every ten columns, so a misplaced character would show.
  for (int i = 0; i < 132; ++i) text += static_cast<char>('0' + i % 10);
  t.feed(text);
  EXPECT_EQ(t.line(1), text.substr(0, 80));
  EXPECT_EQ(t.cursor(), std::make_pair(1, 80));
  // 132 columns less the 80 shown leaves 52. The cursor stays at 80 while these are counted, and
  // the wrap becomes pending only at column 132.
  EXPECT_EQ(t.ctx.term.hidden_column, 52);
  EXPECT_EQ(t.ctx.term.pending_wrap, 1);
  t.feed("N");
  EXPECT_EQ(t.line(2), "N");
  EXPECT_EQ(t.ctx.term.hidden_column, 0);
}

TEST(Columns132, BackspaceTakesBackHiddenColumnsFirst) {
  Term t;
  t.feed(kCsi + "?3h" + kCsi + "1;90H");
  EXPECT_EQ(t.ctx.term.hidden_column, 10);
  // Ten backspaces use up the hidden columns and the eleventh moves the visible cursor from 80 to
  // 79.
  t.feed(rep('\b', 11) + "x");
  EXPECT_EQ(t.ctx.term.hidden_column, 0);
  EXPECT_EQ(t.at(1, 79), 'x');
}

TEST(Columns132, FarPositionsStopAtColumn132) {
  Term t;
  t.feed(kCsi + "?3h" + kCsi + "1;500H");
  EXPECT_EQ(t.ctx.term.hidden_column, 52);
  t.feed(kCsi + "1;1H" + kCsi + "999C");
  EXPECT_EQ(t.ctx.term.hidden_column, 52);
  t.feed("ab");
  EXPECT_EQ(t.line(2), "b");
}

TEST(InsertMode, PushesTheLineRightAndLosesColumn80) {
  Term t;
  t.feed(rep('x', 79) + "z" + "\r" + kCsi + "4h" + "ab");
  EXPECT_EQ(t.line(1), "ab" + rep('x', 78));
  EXPECT_EQ(t.cursor(), std::make_pair(1, 3));
  t.feed(kCsi + "4l" + "c");
  EXPECT_EQ(t.line(1), "abc" + rep('x', 77));
}

TEST(DoubleWidth, LettersGetSpaceCompanionsAndPositionsDouble) {
  Term t;
  // A letter is followed by a space, but the dash is drawn twice so that lines stay unbroken.
  t.feed(kEsc + "#6" + "AB-");
  EXPECT_EQ(t.line(1), "A B --");
  EXPECT_EQ(t.ctx.term.line_width[0], 1);
  // Position 3 on a double line is screen column 2 * 3 - 1 = 5.
  t.feed(kCsi + "1;3H");
  EXPECT_EQ(t.cursor(), std::make_pair(1, 5));
}

TEST(DoubleWidth, ConversionBothWaysKeepsTheFirstHalf) {
  Term t;
  std::string text;
  for (int i = 0; i < 50; ++i) text += static_cast<char>('a' + i % 26);
  t.feed(text + kCsi + "1;11H" + kEsc + "#6");
  EXPECT_EQ(t.at(1, 1), 'a');
  EXPECT_EQ(t.at(1, 2), ' ');
  // Of 50 characters the first 40 fit; the fortieth lands in column 79 and the last ten are lost.
  EXPECT_EQ(t.at(1, 79), text[39]);
  EXPECT_EQ(t.cursor(), std::make_pair(1, 21));
  t.feed(kEsc + "#3");  // already double: characters stay, width noted
  EXPECT_EQ(t.ctx.term.line_width[0], 3);
  EXPECT_EQ(t.cursor(), std::make_pair(1, 21));
  // Going back to single width closes the gaps and turns column 21 into 11 again, but the lost ten
  // do not return: 40 characters remain.
  t.feed(kEsc + "#5");
  EXPECT_EQ(t.line(1), text.substr(0, 40));
  EXPECT_EQ(t.cursor(), std::make_pair(1, 11));
  EXPECT_EQ(t.ctx.term.line_width[0], 0);
}

TEST(DoubleWidth, WrapsAfterColumn79AndInsertMakesRoomForTwo) {
  Term t;
  // The fortieth character takes columns 79 and 80, so the line is full after 40 and the wrap is
  // pending.
  t.feed(kEsc + "#6" + rep('x', 40));
  EXPECT_EQ(t.cursor(), std::make_pair(1, 80));
  EXPECT_EQ(t.ctx.term.pending_wrap, 1);
  t.feed("y");
  EXPECT_EQ(t.line(2), "y");
  t.feed(kCsi + "1;1H" + kCsi + "4h" + "A");
  EXPECT_EQ(t.line(1).substr(0, 6), "A x x ");
}

TEST(DoubleWidth, ScrollingARegionLeavesOtherLinesMarked) {
  Term t;
  t.feed(kEsc + "#6" + kCsi + "20H" + kEsc + "#6" + kCsi + "5;10r" + kCsi + "10H\n");
  EXPECT_EQ(t.ctx.term.line_width[0], 1);
  EXPECT_EQ(t.ctx.term.line_width[19], 1);
  t.feed(kCsi + "6H" + kEsc + "#6" + kCsi + "10H\n");
  EXPECT_EQ(t.ctx.term.line_width[5], 0);
  EXPECT_EQ(t.ctx.term.line_width[4], 1);
}

struct ColourCase {
  const char* name;
  int display;  // DisplayInfo combination code: 1 MDA, 2 CGA, 8 VGA
  bool mono;
  const char* sgr;
  uint8_t attr;
};

TEST(Colours, RenditionOnEachDisplay) {
  const ColourCase cases[] = {
      {"VGA plain", 8, false, "0", 0x07},
      {"VGA underline is blue", 8, false, "4", 0x01},
      {"VGA bold", 8, false, "1", 0x0F},
      {"VGA reverse", 8, false, "7", 0x70},
      {"VGA reverse underline is red", 8, false, "7;4", 0x74},
      {"VGA reverse bold", 8, false, "7;1", 0xF0},
      {"VGA blink shows nothing", 8, false, "5", 0x07},
      {"CGA underline is red", 2, false, "4", 0x04},
      {"MDA underline attribute", 1, true, "4", 0x01},
      {"MDA bold underline", 1, true, "1;4", 0x09},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.name);
    Term t(0, c.mono);
    // The fixture can choose between colour and monochrome only, so CGA is written over the
    // display found at start-up, before any text is drawn.
    if (c.display == 2) {
      t.ctx.display.display_class = kCGA;
      t.ctx.display.video_mode = 3;
    }
    t.feed(kCsi + c.sgr + "mX");
    EXPECT_EQ(t.attr(1, 1), c.attr);
  }
}

TEST(Colours, BoldColourSettingIsUsed) {
  Term t;
  t.ctx.settings.bold_colour = 3;
  // The second sequence adds reverse to bold. Colour 3 with the bright bit gives 0x0B; reversed it
  // becomes the background, 0x30, without that bit.
  t.feed(kCsi + "1mX" + kCsi + "7mY");
  EXPECT_EQ(t.attr(1, 1), 0x0B);
  EXPECT_EQ(t.attr(1, 2), 0x30);
}

TEST(ReverseScreen, TwiceGivesPlainTextItsColoursBack) {
  Term t;
  // Three renditions side by side: plain in columns 1 to 6, underlined in 7 to 9, bold in 10 to
  // 13. The n fed later therefore lands in 14.
  t.feed("plain " + kCsi + "4mund" + kCsi + "0;1mbold" + kCsi + "0m");
  t.feed(kCsi + "?5h");
  EXPECT_EQ(t.attr(1, 1), 0x70);
  EXPECT_EQ(t.attr(1, 7), 0x74);   // blue underline shown red on white
  EXPECT_EQ(t.attr(1, 10), 0xF0);  // bright ink becomes a bright background
  // Cells that were never written are recoloured too.
  EXPECT_EQ(t.attr(24, 80), 0x70);
  t.feed("n");  // new text in the reversed screen's colours
  EXPECT_EQ(t.attr(1, 14), 0x70);
  t.feed(kCsi + "?5h");  // already on: nothing changes
  EXPECT_EQ(t.attr(1, 1), 0x70);
  t.feed(kCsi + "?5l");
  EXPECT_EQ(t.attr(1, 1), 0x07);
  EXPECT_EQ(t.attr(1, 7), 0x01);
  EXPECT_EQ(t.attr(1, 10), 0x0F);
  EXPECT_EQ(t.attr(24, 80), 0x07);
  // The colour settings must come back as well, or later text would be drawn swapped.
  EXPECT_EQ(t.ctx.settings.fore_colour, 7);
  EXPECT_EQ(t.ctx.settings.back_colour, 0);
}

TEST(ReverseScreen, MonochromeMapsToWhiteAndBlack) {
  Term t(0, true);
  t.feed("a" + kCsi + "1mb");
  t.feed(kCsi + "?5h");
  EXPECT_EQ(t.attr(1, 1), 0x70);
  EXPECT_EQ(t.attr(1, 2), 0xF0);
  t.feed(kCsi + "?5l");
  EXPECT_EQ(t.attr(1, 1), 0x07);
  EXPECT_EQ(t.attr(1, 2), 0x0F);
}

TEST(Erasing, BlanksGetTheFillAttributeNotTheRendition) {
  Term t;
  // Reverse is still on when the line is erased, but the blanks get 0x07, not 0x70.
  t.feed(kCsi + "7mabc" + kCsi + "1;2H" + kCsi + "K");
  EXPECT_EQ(t.line(1), "a");
  EXPECT_EQ(t.attr(1, 1), 0x70);
  EXPECT_EQ(t.attr(1, 2), 0x07);
  // The fill follows the screen mode: once the screen is reversed, erased cells are 0x70.
  t.feed(kCsi + "?5h" + kCsi + "2J");
  EXPECT_EQ(t.attr(1, 1), 0x70);
}

TEST(Bell, SoundsOnlyWhenEnabled) {
  Term t;
  t.feed("\a");
  EXPECT_EQ(t.m.beeps, 1);
  t.ctx.settings.bell_on = 0;
  t.feed("\a");
  EXPECT_EQ(t.m.beeps, 1);
}

TEST(PutString, WritesAtTheCursorWithoutMovingIt) {
  Term t;
  set_cursor(t.ctx, 3, 5);
  // The colours are passed as ink 1 and background 2, which gives the attribute 0x21.
  put_string(t.ctx, "menu", 1, 2);
  EXPECT_EQ(t.line(3), "    menu");
  EXPECT_EQ(t.attr(3, 5), 0x21);
  EXPECT_EQ(t.cursor(), std::make_pair(3, 5));
}

TEST(FastPath, RunStopsBeforeColumn80AndAtControls) {
  Term t;
  // 70 and 10 characters fill the line exactly, so k sits in column 80 with a wrap pending. The CR
  // must cancel it for Z to land in column 1 of the same line.
  t.feed(rep('a', 70) + "bcdefghijk\rZ");
  EXPECT_EQ(t.line(1), "Z" + rep('a', 69) + "bcdefghijk");
  EXPECT_EQ(t.ctx.term.pending_wrap, 0);
  EXPECT_EQ(t.cursor(), std::make_pair(1, 2));
}

TEST(FastPath, TranslatesThroughTheActiveTable) {
  Term t;
  // The same letters are sent under both sets, so a table left over from the first would show in
  // the second half.
  t.feed(kEsc + "(0lqqk" + kEsc + "(Blqqk");
  EXPECT_EQ(t.line(1), "\xDA\xC4\xC4\xBFlqqk");
}

}  // namespace
}  // namespace orn::test

namespace orn {
namespace {

// Reversed bounds shrink to the far edge: top becomes bottom, left
// becomes right.
TEST(ScrollWindow, ReversedBoundsMeetAtTheFarEdge) {
  test::Term t;
  // Fills rows 2 to 25 directly; a cell is two bytes with the character first, hence the factor 2.
  for (int r = 2; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) t.m.video()[((r - 1) * 80 + c - 1) * 2] = 'x';
  // Top 10 and left 30 lie beyond bottom 5 and right 20, so the window shrinks to row 5, column
  // 20.
  scroll_window(t.ctx, 10, 30, 5, 20, 0, 0);
  // Looks at each cell in the filled rows, so blanking more than that one is caught as well.
  for (int r = 2; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      EXPECT_EQ(t.m.char_at(r, c), r == 5 && c == 20 ? ' ' : 'x') << r << "," << c;
}

}  // namespace
}  // namespace orn
