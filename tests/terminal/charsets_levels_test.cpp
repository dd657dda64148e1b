// Character sets as screen cells, the compatibility levels with their
// introducers, the VT52 interpreter and the replies to the host.
#include <gtest/gtest.h>

#include "terminal/terminal_state.h"
#include "tests/terminal/fixture.h"

namespace orn::test {
namespace {

// A std::string, not a literal, so that + joins it to the text after it. It also ends the hex
// escape: written as one literal, "\x1bc" would be read as a single escape, not as ESC and c.
const std::string kEsc = "\x1b";
const std::string kCsi = "\x1b[";
// The one-byte C1 form of CSI. It stands for the same introducer as kCsi, and the terminal answers
// with it when 8-bit controls are in force.
const std::string k8Csi = "\x9b";

struct ScreenCase {
  const char* name;
  std::string input;
  std::string line1;
};

// N is deduced from the array, so a table can grow without a count to keep in step. The defaults
// are the usual case: level 200 with the DEC character sets on.
template <size_t N>
void expect_lines(const ScreenCase (&cases)[N], int level = 200, int dec = 1) {
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new terminal for each case: designations, shifts and saved sets would otherwise carry over
    // into the next one.
    Term t;
    t.ctx.settings.terminal_level = static_cast<uint8_t>(level);
    t.ctx.settings.dec_charset = static_cast<uint16_t>(dec);
    // Below level 200 the receive filter clears bit 7: the line's path.
    if (level < 200)
      t.feed_line(c.input);
    else
      t.feed(c.input);
    EXPECT_EQ(t.line(1), c.line1);
  }
}

// --- character sets

TEST(CharsetCells, DesignationInvocationAndShifts) {
  const ScreenCase cases[] = {
      {"box, then letters again", kEsc + "(0lqqk" + kEsc + "(Blqqk",
       "\xDA\xC4\xC4\xBF"
       "lqqk"},
      {"G1 through SO and SI", kEsc + ")0\x0ex\x0fx", "\xB3x"},
      {"graphics keeps what lies below 0x5F", kEsc + "(0#AZ^_`~\x7f", "#AZ^ \x04\xFA"},
      {"ASCII shows DEL as its PC character", "a\x7f", "a\x7f"},
      {"supplemental in GR from the start", "\xe9\xa3\xfc", "\x82\x9C\x81"},
      {"LS1R puts G1 into GR", kEsc + "~\xf1\xed", "\xC4\xC0"},
      {"LS2R takes GR back", kEsc + "~" + kEsc + "}\xf1", "\xA4"},
      {"LS3R: the national set in GR", kEsc + "|\xa3\xe1",
       "\x9C"
       "a"},
      {"LS2: supplemental in GL", kEsc + "ni", "\x82"},
      {"LS3: national in GL", kEsc + "o#$", "\x9C$"},
      {"designating the set in GL shows at once", kEsc + "n" + kEsc + "*0q", "\xC4"},
      {"designating G1 while G0 is in GL changes nothing", kEsc + ")<q", "q"},
      {"G2 and G3 designations", kEsc + "*0" + kEsc + "+0" + kEsc + "}\xf1" + kEsc + "oq",
       "\xC4\xC4"},
      {"single shifts are ignored", kEsc + "Nq" + kEsc + "Oq\x8eq\x8fq", "qqqq"},
      {"C1 bytes are not characters",
       "a\x85"
       "b",
       "a"},
  };
  expect_lines(cases);
}

// Two probe characters are enough to tell the kinds of set apart. Graphics changes only the q, a
// national set only the #, supplemental changes both (0xA3 and 0xF1 in GR terms) and ASCII
// neither.
TEST(CharsetCells, EveryScsFinal) {
  // '#' and 'q' through G0 after ESC ( final.
  struct Case {
    char final;
    std::string shown;
  };
  const Case cases[] = {
      {'0', "#\xC4"}, {'<', "\x9C\xA4"}, {'B', "#q"},    {'A', "\x9Cq"}, {'K', "\x9Cq"},
      {'R', "\x9Cq"}, {'4', "\x9Cq"},    {'Z', "\x9Cq"}, {'=', "\x9Cq"}, {'1', "\x9Cq"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.final);
    Term t;
    t.feed(kEsc + "(" + c.final + "#q");
    EXPECT_EQ(t.line(1), c.shown);
  }
}

TEST(CharsetCells, AbandonedDesignations) {
  Term t;
  // CAN drops the pending designation, so the 0 is plain text and the q stays a letter. The
  // literal is split because "\x180" would be read as one escape.
  t.feed(kEsc +
         "(\x18"
         "0q");  // CAN before the final
  EXPECT_EQ(t.line(1), "0q");
  Term u;
  // The first ESC ( is dropped without effect and the second is read whole, so only the q reaches
  // the screen, as a line character.
  u.feed(kEsc + "(" + kEsc + "(0q");  // ESC starts a new one
  EXPECT_EQ(u.line(1), "\xC4");
  Term v;
  v.feed(kEsc + "(");
  v.feed_after(60, "0q");  // the final came after the 54-tick limit
  EXPECT_EQ(v.line(1), "0q");
}

TEST(CharsetCells, NationalReplacementMode) {
  // Setting the mode rewrites GL and GR whatever was there: after ESC ~ the byte 0xF1 would show
  // as 0xC4, but ?42h brings supplemental back and it shows as 0xA4. Resetting acts even when the
  // mode was never set, and it leaves G3 alone.
  const ScreenCase cases[] = {
      {"set: national in GL, supplemental in GR", kCsi + "?42h#\xe9", "\x9C\x82"},
      {"set over graphics in GR", kEsc + "~" + kCsi + "?42h\xf1", "\xA4"},
      {"reset gives ASCII back to G0", kEsc + "(0" + kCsi + "?42l#q", "#q"},
      {"reset after set", kCsi + "?42h" + kCsi + "?42l#", "#"},
      {"reset keeps G3 national", kCsi + "?42l" + kEsc + "o#", "\x9C"},
  };
  expect_lines(cases);
}

TEST(CharsetCells, SaveAndRestoreTheSets) {
  // Each of the first four cases changes after ESC 7 exactly what ESC 8 must undo, so a restore
  // that did nothing would show the wrong character. The last has nothing saved: ESC 8 must then
  // go to the start state, not keep the current sets.
  const ScreenCase cases[] = {
      {"DECSC, ESC ( 0, DECRC", kEsc + "7" + kEsc + "(0" + kEsc + "8q", "q"},
      {"the shift state comes back", kEsc + ")0\x0e" + kEsc + "7\x0f" + kEsc + "8q", "\xC4"},
      {"GR comes back", kEsc + "~" + kEsc + "7" + kEsc + "}" + kEsc + "8\xf1", "\xC4"},
      {"designations come back", kEsc + "(0" + kEsc + "7" + kEsc + "(B" + kEsc + "8q", "\xC4"},
      {"DECRC without DECSC: start state", kEsc + "(0" + kEsc + "~\x0e" + kEsc + "8q\xe9", "q\x82"},
  };
  expect_lines(cases);
}

TEST(CharsetCells, IbmSettingShowsEveryByteAsItsPcCharacter) {
  // With the DEC sets off, 0x9B introduces nothing: "5C" after it is printed, where it would
  // otherwise be a cursor move of five columns.
  const ScreenCase cases[] = {
      {"ESC ( 0 has no visible effect", kEsc + "(0lqk", "lqk"},
      {"0x9B is a character",
       "\x9b"
       "5C",
       "\x9b"
       "5C"},
      {"GR bytes untranslated", "\xe9\xf1", "\xe9\xf1"},
      {"SO has no visible effect", kEsc + ")0\x0eq", "q"},
  };
  expect_lines(cases, 200, 0);
}

TEST(CharsetCells, BelowLevel200Bit7IsCleared) {
  // The cleared byte is looked up in GL like any other: 0xE9 becomes 0x69, an i, and 0xF1 becomes
  // 0x71, which is a q in ASCII and 0xC4 once G0 holds graphics.
  const ScreenCase cases[] = {
      {"GR byte becomes GL", "\xe9\xf1", "iq"},
      {"and goes through the GL set", kEsc + "(0\xf1", "\xC4"},
  };
  expect_lines(cases, 100);
}

TEST(CharsetCells, Vt52GraphicsMode) {
  // G1 holds graphics from the start, so SO alone already turns q into 0xC4. The last case relies
  // on this: its first q comes from the untouched G1, its second from G0 as ESC F left it.
  const ScreenCase cases[] = {
      {"ESC F and ESC G", kEsc + "Fqx" + kEsc + "Gqx", "\xC4\xB3qx"},
      // With G1 in GL, ESC G puts ASCII into G1; G0 is untouched.
      {"acts on the set in GL", "\x0eq" + kEsc + "Gq\x0fq\x0eq", "\xC4qqq"},
      {"ESC F over G0 leaves G1", kEsc + "F\x0eq\x0fq", "\xC4\xC4"},
  };
  expect_lines(cases, 52);
}

// --- levels and introducers

struct LevelCase {
  const char* name;
  std::string input;
  // The expected state after `input`. Here vt200_mode is 1 after DECSCL 61, 2 at the start and
  // after 62;1, and 3 after 62 without a 1.
  int level, vt200_mode, seven_bit;
  // Checked besides the fields because they do not settle the introducer. S8C1T alone and S8C1T
  // followed by DECSCL 62;1 both end with mode 2 and seven_bit 0, yet the first answers with 0x9B
  // and the second with ESC [. DECSCL chooses the reply form anew: 8-bit only in mode 3 with
  // seven_bit 0.
  std::string da;  // the reply to CSI c afterwards
};

TEST(Levels, DecsclS7c1tS8c1tAndDecanm) {
  const LevelCase cases[] = {
      {"start", "", 200, 2, 1, kCsi + "?62;2;6;9c"},
      {"S8C1T", kEsc + " G", 200, 2, 0, k8Csi + "?62;2;6;9c"},
      {"S8C1T then S7C1T", kEsc + " G" + kEsc + " F", 200, 2, 1, kCsi + "?62;2;6;9c"},
      {"DECSCL 61", kCsi + "61\"p", 100, 1, 1, kCsi + "?1;2c"},
      {"DECSCL 61 after S8C1T", kEsc + " G" + kCsi + "61\"p", 100, 1, 1, kCsi + "?1;2c"},
      {"S8C1T at level 100", kCsi + "61\"p" + kEsc + " G", 100, 1, 0, k8Csi + "?1;2c"},
      {"DECSCL 62 alone stays 7-bit", kCsi + "62\"p", 200, 3, 1, kCsi + "?62;2;6;9c"},
      {"DECSCL 62 after S8C1T", kEsc + " G" + kCsi + "62\"p", 200, 3, 0, k8Csi + "?62;2;6;9c"},
      {"DECSCL 62;0 after S8C1T", kEsc + " G" + kCsi + "62;0\"p", 200, 3, 0, k8Csi + "?62;2;6;9c"},
      {"DECSCL 62;1 after S8C1T", kEsc + " G" + kCsi + "62;1\"p", 200, 2, 0, kCsi + "?62;2;6;9c"},
      {"DECSCL 61 then 62", kCsi + "61\"p" + kCsi + "62;1\"p", 200, 2, 1, kCsi + "?62;2;6;9c"},
      // Another Pl changes nothing but the choice of introducers.
      {"DECSCL 63 after S8C1T", kEsc + " G" + kCsi + "63\"p", 200, 2, 0, kCsi + "?62;2;6;9c"},
      {"DECSCL 63 at mode 3", kEsc + " G" + kCsi + "62\"p" + kCsi + "63\"p", 200, 3, 0,
       k8Csi + "?62;2;6;9c"},
      {"DECANM and back", kCsi + "?2l" + kEsc + "<", 200, 2, 1, kCsi + "?62;2;6;9c"},
      {"DECANM from level 100 and back", kCsi + "61\"p" + kCsi + "?2l" + kEsc + "<", 100, 1, 1,
       kCsi + "?1;2c"},
      {"DECANM gives 7-bit introducers", kEsc + " G" + kCsi + "?2l" + kEsc + "<", 200, 2, 1,
       kCsi + "?62;2;6;9c"},
      {"soft reset", kCsi + "61\"p" + kEsc + " G" + kCsi + "!p", 200, 2, 1, kCsi + "?62;2;6;9c"},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.name);
    Term t;
    t.feed(c.input);
    EXPECT_EQ(t.ctx.settings.terminal_level, c.level);
    EXPECT_EQ(t.ctx.level.vt200_mode, c.vt200_mode);
    EXPECT_EQ(t.ctx.level.seven_bit_controls, c.seven_bit);
    // The result is dropped on purpose: this takes away whatever the input may have caused to be
    // sent, so the next comparison sees the DA reply alone.
    t.replies();
    t.feed(kCsi + "c");
    EXPECT_EQ(t.replies(), c.da);
  }
}

TEST(Levels, DecanmSavesTheLevelAndLevel52ReadsVt52) {
  Term t;
  t.feed(kCsi + "?2l");
  EXPECT_EQ(t.ctx.settings.terminal_level, 52);
  EXPECT_EQ(t.ctx.level.saved_level, 200);
  t.feed(kCsi + "5Cx");  // ESC [ is a VT52 command that does nothing
  EXPECT_EQ(t.line(1), "5Cx");
  // Back in ANSI mode the same bytes are a cursor move. The cursor stands in column 4 after "5Cx",
  // goes five to the right, and y lands in column 9.
  t.feed(kEsc + "<" + kCsi + "5Cy");
  EXPECT_EQ(t.line(1), "5Cx     y");
}

// Choice: VT52 chosen in the settings has no saved level; ESC < then
// returns to 200, the start-up default.
TEST(Levels, LeavingVt52WithoutASavedLevelGivesLevel200) {
  Term t;
  // Set directly, not through CSI ? 2 l, so nothing has been stored in saved_level and it stays 0.
  t.ctx.settings.terminal_level = 52;
  t.feed(kEsc + "<");
  EXPECT_EQ(t.ctx.settings.terminal_level, 200);
  EXPECT_EQ(t.ctx.level.saved_level, 0);
}

// A line asks for the terminal's type when its host wants it (telnet), so
// the answer follows the level however it was set, on a line wired later
// too.
TEST(Levels, LinesAreGivenTheTypeTheLevelMakes) {
  Term t;
  // Asks the line afresh at every call, so each check sees the type as it is at that moment.
  auto type = [&] { return std::string(t.m.line().terminal_type()); };
  EXPECT_EQ(type(), "VT220");
  t.feed(kCsi + "61\"p");
  EXPECT_EQ(type(), "VT100");
  t.feed(kCsi + "?2l");
  EXPECT_EQ(type(), "VT52");
  t.feed(kEsc + "<");
  EXPECT_EQ(type(), "VT100");
  t.feed(kCsi + "62\"p");
  EXPECT_EQ(type(), "VT220");
  // No byte is fed between this assignment and the check, so the type has to come from the setting
  // itself and not from the handling of a sequence.
  t.ctx.settings.terminal_level = 52;  // the Settings menu or a configuration
  EXPECT_EQ(type(), "VT52");
  auto later = std::make_unique<ScriptedLine>();
  // Taken before the move below, which leaves `later` empty. The object itself then belongs to the
  // fixture and is looked at through this reference.
  ScriptedLine& wired = *later;
  t.m.wire_line(1, std::move(later));
  EXPECT_STREQ(wired.terminal_type(), "VT52");
}

// --- the VT52 interpreter

struct Vt52Case {
  const char* name;
  std::string setup;  // ANSI bytes before VT52 mode is entered
  std::string input;
  // Line and column, both counted from 1.
  std::pair<int, int> cursor;
  std::string column1;  // first letters of lines 1..24 after fill_lines, or ""
};

const std::string kLetters = "ABCDEFGHIJKLMNOPQRSTUVWX";

TEST(Vt52, CursorAndScreenCommands) {
  const Vt52Case cases[] = {
      {"ESC A", kCsi + "5;7H", kEsc + "A", {4, 7}, ""},
      {"ESC A stops at line 1", kCsi + "1;7H", kEsc + "A", {1, 7}, ""},
      {"ESC A ignores the top margin", kCsi + "5;10r" + kCsi + "5;1H", kEsc + "A", {4, 1}, ""},
      {"ESC B", kCsi + "5;7H", kEsc + "B", {6, 7}, ""},
      {"ESC B stops at line 24", kCsi + "24;7H", kEsc + "B", {24, 7}, ""},
      {"ESC B ignores the bottom margin", kCsi + "5;10r" + kCsi + "10;1H", kEsc + "B", {11, 1}, ""},
      {"ESC C", kCsi + "5;7H", kEsc + "C", {5, 8}, ""},
      {"ESC C stops at column 80", kCsi + "5;80H", kEsc + "C", {5, 80}, ""},
      {"ESC D", kCsi + "5;7H", kEsc + "D", {5, 6}, ""},
      {"ESC D stops at column 1", kCsi + "5;1H", kEsc + "D", {5, 1}, ""},
      {"ESC H ignores origin mode",
       kCsi + "5;10r" + kCsi + "?6h" + kCsi + "3;3H",
       kEsc + "H",
       {1, 1},
       ""},
      {"ESC I moves up", kCsi + "3;4H", kEsc + "I", {2, 4}, kLetters},
      {"ESC I on line 1 scrolls", "", kEsc + "I", {1, 1}, " ABCDEFGHIJKLMNOPQRSTUVW"},
      {"ESC I on line 1 scrolls the region",
       kCsi + "5;10r" + kCsi + "1;1H",
       kEsc + "I",
       {1, 1},
       "ABCD EFGHIKLMNOPQRSTUVWX"},
      {"ESC J", kCsi + "3;5H", kEsc + "J", {3, 5}, "ABC                     "},
      {"ESC K", kCsi + "3;5H", kEsc + "K", {3, 5}, kLetters},
      {"ESC Y homes with 0x20 0x20", kCsi + "9;9H", kEsc + "Y  ", {1, 1}, ""},
      {"ESC Y to line 24, column 80", "", kEsc + "Y7o", {24, 80}, ""},
      {"ESC Y ignores origin mode", kCsi + "5;10r" + kCsi + "?6h", kEsc + "Y%0", {6, 17}, ""},
      // Choice: a coordinate outside the terminal area goes to the nearest
      // edge.
      {"ESC Y beyond line 24 and column 80", "", kEsc + "Y\x7f\x7f", {24, 80}, ""},
      {"ESC Y line beyond, column inside", "", kEsc + "Y\x50\x24", {24, 5}, ""},
      {"ESC Y below line 1 and column 1", kCsi + "9;9H", kEsc + "Y\x1f\x1f", {1, 1}, ""},
      {"ESC Y control bytes are coordinates", kCsi + "9;9H", kEsc + "Y\n\r", {1, 1}, kLetters},
      {"a control as the command does nothing", kCsi + "9;9H", kEsc + "\n", {9, 9}, kLetters},
      {"an unknown command does nothing", kCsi + "9;9H", kEsc + "a" + kEsc + "E", {9, 9}, ""},
      {"ANSI sequences are not read", kCsi + "9;9H", kEsc + "[2J", {9, 11}, ""},
  };
  for (const Vt52Case& c : cases) {
    SCOPED_TRACE(c.name);
    Term t;
    t.fill_lines();
    // The setup goes first because its CSI sequences would not be understood once CSI ? 2 l has
    // switched to VT52.
    t.feed(c.setup + kCsi + "?2l");
    // An ASSERT, since the cursor and screen checks mean nothing outside VT52 mode. It leaves the
    // whole test, so later cases do not run after a failure here.
    ASSERT_EQ(t.ctx.settings.terminal_level, 52);
    t.feed(c.input);
    EXPECT_EQ(t.cursor(), c.cursor);
    // An empty string means "not checked". A blank line is expected as a space in the string,
    // never by leaving the letter out.
    if (!c.column1.empty()) {
      EXPECT_EQ(t.column1(), c.column1);
    }
    if (c.input.size() > 1 && c.input[1] == '[') {
      EXPECT_EQ(t.line(9).substr(8, 3), "2JI");
    }
  }
}

TEST(Vt52, ErasesLeaveTheRestAndResetTheWidth) {
  Term t;
  t.fill_lines();
  t.feed(kCsi + "3;5H" + kCsi + "?2l" + kEsc + "J");
  EXPECT_EQ(t.line(3), "CCCC");
  EXPECT_EQ(t.line(2), rep('B', 80));
  EXPECT_EQ(t.line(4), "");
  Term u;
  u.fill_lines();
  u.feed(kCsi + "4;1H" + kEsc + "#6" + kCsi + "3;5H" + kCsi + "?2l" + kEsc + "K");
  EXPECT_EQ(u.line(3), "CCCC");
  u.feed(kEsc + "Y#<" + kEsc + "K");  // line 4, column 29: the width stays
  EXPECT_EQ(u.ctx.term.line_width[3], 1);
  u.feed(kEsc + "Y# " + kEsc + "K");  // column 1: single width again
  EXPECT_EQ(u.ctx.term.line_width[3], 0);
  EXPECT_EQ(u.line(4), "");
}

TEST(Vt52, TextAndControlsStillWork) {
  Term t;
  // The backspace puts the cursor on the d, which X replaces. The tab then goes from column 3 to
  // the stop at column 9, hence six blanks before Y.
  t.feed(kCsi + "?2l" + "ab\r\ncd\x08X\tY");
  EXPECT_EQ(t.line(1), "ab");
  EXPECT_EQ(t.line(2), "cX      Y");
}

TEST(Vt52, TimeOutsEndTheSequenceWithoutEffect) {
  Term t;
  t.feed(kCsi + "?2l" + kEsc + "Y%%");
  EXPECT_EQ(t.cursor(), std::make_pair(6, 6));
  t.feed(kEsc);
  t.feed_after(60, "A");  // the command byte came too late: A is text
  EXPECT_EQ(t.line(6), "     A");
  t.feed(kEsc + "Y" + "%");
  // Both the Y and its line byte are forgotten: x is printed where the cursor was, in column 7,
  // and leaves it in column 8.
  t.feed_after(200, "x");  // the column never came
  EXPECT_EQ(t.cursor(), std::make_pair(6, 8));
  EXPECT_EQ(t.line(6), "     Ax");
}

// --- VT52 and the printer

TEST(Vt52Printer, ControllerModeSendsTextAndSkipsScreenCommands) {
  Term t(1);
  t.feed(kCsi + "5;5H" + kCsi + "?2l" + kEsc + "W" + "ab\r\n" + kEsc + "Y%0" + kEsc + "A" + kEsc +
         "H" + kEsc + "J" + kEsc + "F" + kEsc + "Z" + kEsc + "X");
  // Everything between ESC W and ESC X is passed on, commands and their coordinates included, but
  // neither of the two switches is.
  EXPECT_EQ(t.m.printed, "ab\r\n" + kEsc + "Y%0" + kEsc + "A" + kEsc + "H" + kEsc + "J" + kEsc +
                             "F" + kEsc + "Z");
  EXPECT_EQ(t.cursor(), std::make_pair(5, 5));
  EXPECT_EQ(t.line(5), "");
  EXPECT_EQ(t.replies(), "\x1b/Z");  // identify still answers
  t.feed("q");                       // graphics mode was entered
  EXPECT_EQ(t.line(5), "    \xC4");
}

TEST(Vt52Printer, ControllerModeWorksWithoutAPrinter) {
  Term t;
  t.feed(kCsi + "?2l" + kEsc + "Wab" + kEsc + "X" + "c");
  EXPECT_EQ(t.line(1), "c");
  EXPECT_EQ(t.m.printed, "ab");
}

TEST(Vt52Printer, AutoPrintCopiesWhatActs) {
  Term t(1);
  // The two switches themselves are not copied, and D comes after the second. On the screen ESC A
  // and ESC Y lead back to the top left corner, so C and D overwrite A and B.
  t.feed(kCsi + "?2l" + kEsc + "^" + "AB\r\n" + kEsc + "A" + kEsc + "Y  " + "C" + kEsc + "_" + "D");
  EXPECT_EQ(t.m.printed, "AB\r\n" + kEsc + "A" + kEsc + "Y  C");
  EXPECT_EQ(t.line(1), "CD");
  EXPECT_EQ(t.ctx.printer.auto_print, 0);
  Term none;
  none.feed(kCsi + "?2l" + kEsc + "^");
  EXPECT_EQ(none.ctx.printer.auto_print, 0);
}

// Unlike CSI ? 5 i, the VT52 command does not wait for controller mode to end.
TEST(Vt52Printer, AutoPrintSwitchesOnInControllerMode) {
  Term t(1);
  // The a is sent by controller mode and never reaches the screen. The b comes after ESC X, so it
  // is shown and printed by auto print.
  t.feed(kCsi + "?2l" + kEsc + "W" + kEsc + "^" + "a" + kEsc + "X" + "b\r\n");
  EXPECT_EQ(t.ctx.printer.auto_print, 1);
  EXPECT_EQ(t.m.printed, "ab\r\n");
  EXPECT_EQ(t.line(1), "b");
  Term ansi(1);
  ansi.feed(kCsi + "5i" + kCsi + "?5i" + kCsi + "4i");
  EXPECT_EQ(ansi.ctx.printer.auto_print, 0);
}

TEST(Vt52Printer, PrintLineAndPrintScreen) {
  Term t(1);
  t.fill_lines();
  t.feed(kCsi + "3;1H" + kCsi + "?2l" + kEsc + "V");
  EXPECT_EQ(t.m.printed, "") << "ESC V does not flush";
  // The line waits in the printer buffer, so it has to be flushed before it can be compared. It
  // comes without CR LF, 80 characters in all.
  print_flush(t.ctx);
  EXPECT_EQ(t.m.printed, rep('C', 80));
  t.m.printed.clear();
  t.feed(kEsc + "]");
  // 25 rows of 80 characters plus CR LF, 2050 bytes. An ASSERT, because substr below throws if the
  // text is shorter than its start position.
  ASSERT_EQ(t.m.printed.size(), 25u * 82);
  EXPECT_EQ(t.m.printed.substr(0, 82), t.m.row_text(1) + "\r\n");
  EXPECT_EQ(t.m.printed.substr(82, 82), rep('A', 80) + "\r\n");
  EXPECT_EQ(t.m.printed.substr(24 * 82), rep('X', 80) + "\r\n");
  Term none;
  none.feed(kCsi + "?2l" + kEsc + "Vab");
  EXPECT_EQ(none.ctx.printer.buffered, 80) << "ESC V does not look for a printer";
}

// --- replies

struct ReplyCase {
  const char* name;
  // Written straight into the settings, so it may be a value that no sequence sets, such as 0,
  // which answers as level 100 does.
  int level;
  std::string input;
  // Empty when the request must be passed over in silence.
  std::string reply;
};

TEST(Replies, ExactBytes) {
  const ReplyCase cases[] = {
      {"DA", 200, kCsi + "c", kCsi + "?62;2;6;9c"},
      {"DA 0", 200, kCsi + "0c", kCsi + "?62;2;6;9c"},
      {"DA with any parameters", 200, kCsi + "5;7c", kCsi + "?62;2;6;9c"},
      {"DA through C1 CSI", 200, k8Csi + "c", kCsi + "?62;2;6;9c"},
      {"DA 8-bit", 200, kEsc + " G" + kCsi + "c", k8Csi + "?62;2;6;9c"},
      {"DECID", 200, kEsc + "Z", kCsi + "?62;2;6;9c"},
      {"DECID 8-bit", 200, kEsc + " G" + kEsc + "Z", k8Csi + "?62;2;6;9c"},
      {"DA at 100", 100, kCsi + "c", kCsi + "?1;2c"},
      {"DECID at 100", 100, kEsc + "Z", kCsi + "?1;2c"},
      {"DA at another level value", 0, kCsi + "c", kCsi + "?1;2c"},
      {"DA after DECSCL 62", 100, kCsi + "62\"p" + kCsi + "c", kCsi + "?62;2;6;9c"},
      {"secondary DA", 200, kCsi + ">c", kCsi + ">1;10;0c"},
      {"secondary DA 0", 100, kCsi + ">0c", kCsi + ">1;10;0c"},
      {"secondary DA, parameters not examined", 200, kCsi + ">5;6c", kCsi + ">1;10;0c"},
      {"secondary DA 8-bit", 200, kEsc + " G" + kCsi + ">c", k8Csi + ">1;10;0c"},
      {"DSR 5", 200, kCsi + "5n", kCsi + "0n"},
      {"DSR 5 8-bit", 200, kEsc + " G" + kCsi + "5n", k8Csi + "0n"},
      {"DSR 5 at 100", 100, kCsi + "5n", kCsi + "0n"},
      {"other DSR parameters", 200, kCsi + "7n" + kCsi + "n" + kCsi + "15n", ""},
      {"CPR home", 200, kCsi + "6n", kCsi + "1;1R"},
      {"CPR corner", 200, kCsi + "24;80H" + kCsi + "6n", kCsi + "24;80R"},
      {"CPR 8-bit", 200, kCsi + "3;4H" + kEsc + " G" + kCsi + "6n", k8Csi + "3;4R"},
      {"CPR absolute in origin mode", 200,
       kCsi + "5;20r" + kCsi + "?6h" + kCsi + "6;20H" + kCsi + "6n", kCsi + "10;20R"},
      {"CPR on a double-width line", 200, kEsc + "#6" + kCsi + "1;5H" + kCsi + "6n", kCsi + "1;9R"},
      {"CPR in 132 columns: displayed column", 200, kCsi + "?3h" + kCsi + "1;100H" + kCsi + "6n",
       kCsi + "1;80R"},
      {"printer status without a printer", 200, kCsi + "?15n", kCsi + "?13n"},
      {"keyboard status", 100, kCsi + "?26n", kCsi + "?27;1n"},
      {"private requests one by one", 200, kCsi + "?26;15n", kCsi + "?27;1n" + kCsi + "?13n"},
      {"other private requests", 200, kCsi + "?5n" + kCsi + "?6n", ""},
      {"keyboard status 8-bit", 200, kEsc + " G" + kCsi + "?26n", k8Csi + "?27;1n"},
      {"VT52 identify", 52, kEsc + "Z", "\x1b/Z"},
      {"VT52 identify after S8C1T", 200, kEsc + " G" + kCsi + "?2l" + kEsc + "Z", "\x1b/Z"},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Term t;
    t.ctx.settings.terminal_level = static_cast<uint8_t>(c.level);
    // Fed directly at every level. The inputs below level 200 hold only 7-bit bytes, so clearing
    // bit 7 on the line's path would change nothing in them.
    t.feed(c.input);
    EXPECT_EQ(t.replies(), c.reply);
  }
}

TEST(Replies, PrinterStatus) {
  for (bool ready : {true, false}) {
    // Built with a printer, unlike the terminal in ExactBytes, whose answer to the same request is
    // ?13n. Ready or not then decides between ?10n and ?11n.
    Term t(1);
    t.m.printer_is_ready = ready;
    t.feed(kCsi + "?15n");
    EXPECT_EQ(t.replies(), kCsi + (ready ? "?10n" : "?11n"));
  }
}

}  // namespace
}  // namespace orn::test
