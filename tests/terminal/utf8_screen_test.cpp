// A UTF-8 host's text on the screen: what each cell shows (read the way the
// renderer and the screen dump read it, through the code-point plane),
// where the cursor goes, and the plane following every move of cells the
// terminal makes, a pop-up window drawn over it and the scrollback.
#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"
#include "platform/plane.h"
#include "terminal/replay.h"
#include "terminal/scrollback.h"
#include "terminal/terminal_state.h"
#include "tests/terminal/fixture.h"
#include "ui/windows.h"

namespace orn {
namespace {

struct Utf8Term : test::Term {
  Utf8Term() { ctx.settings.utf8 = 1; }

  // Terminal line l as shown, without trailing spaces.
  std::string shown(int l) const {
    std::string all = dump_screen(ctx, false);
    size_t at = 0;
    for (int i = 1; i < l; ++i) at = all.find('\n', at) + 1;
    std::string s = all.substr(at, all.find('\n', at) - at);
    // On a blank line find_last_not_of gives npos, and npos + 1 is 0, so the result is the empty
    // string the erase cases expect.
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }

  // One feed a byte, so each multi-byte character is split between calls and the decoder has to
  // carry its half-read state from one to the next.
  void feed_bytewise(const std::string& bytes) {
    for (char c : bytes) feed(std::string(1, c));
  }
};

struct ScreenCase {
  const char* name;
  std::string in;
  int line;  // the line looked at
  std::string shown;
  // Where the cursor rests after the input, counted from 1. It is a column, not a character: a
  // wide character moves it by two, and a wrap still pending leaves it at 80.
  int cursor_line, cursor_col;
};

void expect_screens(const ScreenCase* begin, const ScreenCase* end) {
  for (const ScreenCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->name);
    for (bool bytewise : {false, true}) {
      // A new terminal for each pass: cells, the cursor and modes such as autowrap off would
      // otherwise carry over into the next.
      Utf8Term t;
      if (bytewise)
        t.feed_bytewise(c->in);
      else
        t.feed(c->in);
      EXPECT_EQ(t.shown(c->line), c->shown) << (bytewise ? "byte at a time" : "one run");
      EXPECT_EQ(t.cursor(), std::make_pair(c->cursor_line, c->cursor_col));
    }
  }
}

TEST(Utf8Screen, CharactersAgainstCells) {
  // Some literals are split because a \x escape takes every hex digit after it, so \xAC directly
  // before ab would read as one escape. The cursor shows the widths: two wide characters and ab
  // fill 2 + 2 + 1 + 1 = 6 columns, so it rests in column 7.
  const ScreenCase cases[] = {
      {"2 and 3 bytes",
       "caf\xC3\xA9 \xE2\x97\x8F \xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 \xCE\xBB \xE2\x82\xAC", 1,
       "caf\xC3\xA9 \xE2\x97\x8F \xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 \xCE\xBB \xE2\x82\xAC", 1,
       15},
      {"4 bytes", "\xF0\x9D\x84\x9E!", 1, "\xF0\x9D\x84\x9E!", 1, 3},
      {"wide characters take two columns",
       "\xE6\x97\xA5\xE6\x9C\xAC"
       "ab",
       1,
       "\xE6\x97\xA5\xE6\x9C\xAC"
       "ab",
       1, 7},
      {"CR, four right and Z",
       "\xE6\x97\xA5\xE6\x9C\xAC"
       "ab\r\x1b[4CZ",
       1,
       "\xE6\x97\xA5\xE6\x9C\xAC"
       "Zb",
       1, 6},
      {"Z into a right half blanks the left", "\xE6\x97\xA5\xE6\x9C\xAC\r\x1b[1CZ", 1,
       " Z\xE6\x9C\xAC", 1, 3},
      {"Z into a left half blanks the right", "\xE6\x97\xA5\xE6\x9C\xAC\rZ", 1, "Z \xE6\x9C\xAC", 1,
       2},
      {"a wide character over two narrow ones", "abc\r\xE6\x97\xA5", 1,
       "\xE6\x97\xA5"
       "c",
       1, 3},
      {"a wide character does not fit in column 80: it wraps first", "\x1b[1;80H\xE6\x97\xA5", 2,
       "\xE6\x97\xA5", 2, 3},
      {"without autowrap it takes columns 79 and 80", "\x1b[?7l\x1b[1;80H\xE6\x97\xA5", 1,
       std::string(78, ' ') + "\xE6\x97\xA5", 1, 80},
      {"a combining mark joins the character before it", "e\xCC\x81x", 1, "e\xCC\x81x", 1, 3},
      {"one mark a cell: the second is dropped", "e\xCC\x81\xCC\x82x", 1, "e\xCC\x81x", 1, 3},
      {"a mark joins a wide character", "\xE6\x97\xA5\xCC\x81", 1, "\xE6\x97\xA5\xCC\x81", 1, 3},
      {"a mark joins column 80 while the wrap is pending", "\x1b[1;80He\xCC\x81", 1,
       std::string(79, ' ') + "e\xCC\x81", 1, 80},
      {"a mark with nothing before it is dropped",
       "\xCC\x81"
       "a",
       1, "a", 1, 2},
      {"malformed: U+FFFD, the next character kept",
       "a\xC3"
       "b\xE2\x82\r\n",
       1,
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD",
       2, 1},
      {"overlong",
       "\xC0\xAF"
       "a",
       1,
       "\xEF\xBF\xBD\xEF\xBF\xBD"
       "a",
       1, 4},
      {"a lead byte then ESC: the ESC acts", "\xC3\x1b[1;5H*", 1, "\xEF\xBF\xBD   *", 1, 6},
      {"a character inside a control sequence", "\x1b[1\xC3\xA9x", 1, "\xC3\xA9x", 1, 3},
      {"the DEC graphics set still draws ASCII", "\x1b(0qx\x1b(B", 1, "\xE2\x94\x80\xE2\x94\x82", 1,
       3},
  };
  expect_screens(std::begin(cases), std::end(cases));
}

// The page keeps the code page 437 form where there is one, '?' where not.
TEST(Utf8Screen, ThePageHoldsCodePage437OrTheStandIn) {
  Utf8Term t;
  // Five columns: the first two characters have code page 437 bytes, 82h and DAh; the euro has
  // none, and the wide character puts '?' in both its halves, columns 4 and 5.
  t.feed("\xC3\xA9\xE2\x94\x8C\xE2\x82\xAC\xE6\x97\xA5");
  EXPECT_EQ(t.at(1, 1), '\x82');
  EXPECT_EQ(t.at(1, 2), '\xDA');
  EXPECT_EQ(t.at(1, 3), '?');
  EXPECT_EQ(t.at(1, 4), '?');
  EXPECT_EQ(t.at(1, 5), '?');
  EXPECT_EQ(plane_at(t.ctx, 1, 1)->code, 0u) << "code page 437 needs no plane";
}

TEST(Utf8Screen, EditsMoveThePlane) {
  // Neither character has a code page 437 form, so each is shown right only if its plane cell
  // moved with its page cell. The wide one also tests the pair: after ab it fills columns 3 and 4,
  // and deleting column 3 moves its right half there alone, which has to turn blank, giving "ab
  // c".
  const std::string euro = "\xE2\x82\xAC", wide = "\xE6\x97\xA5";
  const ScreenCase cases[] = {
      {"insert characters", "ab" + euro + wide + "c\r\x1b[2C\x1b[2@", 1, "ab  " + euro + wide + "c",
       1, 3},
      {"delete characters", "ab" + euro + wide + "c\r\x1b[2C\x1b[1P", 1, "ab" + wide + "c", 1, 3},
      {"deleting a left half blanks the right", "ab" + wide + "c\r\x1b[2C\x1b[1P", 1, "ab c", 1, 3},
      {"inserting at a right half blanks the pair", "a" + wide + "b\r\x1b[2C\x1b[@", 1, "a   b", 1,
       3},
      {"a wide character pushed off the line goes whole", "\x1b[1;79H" + wide + "\r\x1b[@", 1, "",
       1, 1},
      {"erase to the end from a left half", "ab" + euro + wide + "c\r\x1b[3C\x1b[K", 1, "ab" + euro,
       1, 4},
      {"erase to the end from a right half", "ab" + wide + "c\r\x1b[3C\x1b[K", 1, "ab", 1, 4},
      {"erase to the start ending on a left half", wide + "b\r\x1b[1K", 1, "  b", 1, 1},
      {"erase characters", euro + euro + euro + "\r\x1b[2X", 1, "  " + euro, 1, 1},
      {"a scroll at the bottom", "\x1b[24H" + euro + wide + "\n", 23, euro + wide, 24, 4},
      {"and the line it leaves blank", "\x1b[24H" + euro + wide + "\n", 24, "", 24, 4},
      {"insert line", euro + "\x1b[1L", 2, euro, 1, 1},
      {"delete line", "\x1b[2H" + euro + "\x1b[1H\x1b[M", 1, euro, 1, 1},
      {"reverse index at the top", euro + "\x1bM", 2, euro, 1, 2},
      {"a scroll region", "\x1b[5;10r\x1b[10H" + euro + "\n", 9, euro, 10, 2},
      {"erase the screen", euro + "\x1b[2J", 1, "", 1, 2},
      {"selective erase", euro + "\x1b[?2K", 1, "", 1, 2},
      {"the alignment test fills the screen", euro + "\x1b#8", 1, std::string(80, 'E'), 1, 2},
      {"reverse video keeps the characters", euro + "\x1b[?5h", 1, euro, 1, 2},
  };
  expect_screens(std::begin(cases), std::end(cases));
}

TEST(Utf8Screen, APopUpOverACharacterAndBack) {
  Utf8Term t;
  t.feed("\xE2\x82\xAC\xE6\x97\xA5 ok");
  int w = win_open(t.ctx, 1, 1, 4, 10, 0);
  ASSERT_GE(w, 0);
  EXPECT_EQ(t.shown(1).find("\xE2\x82\xAC"), std::string::npos) << "the window covers it";
  // Closing has to bring back the plane cells as well as the page, or the two characters could not
  // be shown again.
  win_close(t.ctx, w);
  EXPECT_EQ(t.shown(1), "\xE2\x82\xAC\xE6\x97\xA5 ok");
}

TEST(Utf8Screen, TheScrollbackKeepsTheCharacters) {
  Utf8Term t;
  t.ctx.settings.scrollback_lines = 100;
  t.feed("\xE2\x82\xAC\xE6\x97\xA5\r\nplain\r\n");
  t.feed(std::string(30, '\n'));
  Scrollback& ring = scrollback(t.ctx);
  ASSERT_GE(ring.count(), 2);
  const uint64_t first = ring.oldest();
  const PlaneCell* plane = ring.plane_line(first);
  ASSERT_NE(plane, nullptr);
  std::string line;
  for (int c = 0; c < 4; ++c) {
    // Column 0 is the euro, 1 and 2 the wide character, 3 a space. The right half reports no
    // columns and is passed over, so each character goes in once. u has no terminator, so the
    // length comes from utf8_encode.
    CellGlyph g = cell_glyph(ring.line(first), plane, c);
    char u[4];
    if (g.columns) line.append(u, utf8_encode(g.code, u));
  }
  EXPECT_EQ(line, "\xE2\x82\xAC\xE6\x97\xA5 ");
  EXPECT_EQ(ring.plane_line(first + 1), nullptr) << "an ASCII line takes no plane";
}

TEST(Utf8Screen, OffTheHighBytesAreTheEightBitSets) {
  test::Term t;
  t.feed("\xC3\xA9");
  EXPECT_FALSE(t.ctx.plat.plane_used());
  t.feed(
      "\x1b[2;1Hx\x9b"
      "1;1Hy");
  EXPECT_EQ(t.cursor(), std::make_pair(1, 2)) << "9Bh is CSI";
}

}  // namespace
}  // namespace orn
