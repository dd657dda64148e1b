// Control functions: cursor movement, erasing, insert/delete, tabs,
// margins, modes, selective erase and protection, the soft reset, the
// printer modes and replay.
#include <gtest/gtest.h>

#include "terminal/replay.h"
#include "terminal/terminal_state.h"
#include "tests/terminal/fixture.h"

namespace orn::test {
namespace {

const std::string kEsc = "\x1b";
const std::string kCsi = "\x1b[";

TEST(CursorMovement, Table) {
  struct Case {
    const char* name;
    std::string input;
    std::pair<int, int> cursor;
  };
  // Movement is limited, not refused. With margins 5;20, one up from row 2 would be 1 and becomes
  // 5; one down from row 22 would be 23 and becomes 20. Default stops lie at 9 and 17, so two tabs
  // and an x end at 18. In the last row HTS adds a stop at 5, the first tab finds it, CSI g clears
  // it there, and the tab after the CR runs on to 9.
  const Case cases[] = {
      {"CUU 0 is 1", kCsi + "10;10H" + kCsi + "0A", {9, 10}},
      {"CUU empty is 1", kCsi + "10;10H" + kCsi + "A", {9, 10}},
      {"CUU stops at top margin", kCsi + "5;20r" + kCsi + "10;10H" + kCsi + "99A", {5, 10}},
      {"CUU above region moves down to it", kCsi + "5;20r" + kCsi + "2;10H" + kCsi + "A", {5, 10}},
      {"CUD stops at bottom margin", kCsi + "5;20r" + kCsi + "10;10H" + kCsi + "99B", {20, 10}},
      {"CUD below region moves up to it", kCsi + "5;20r" + kCsi + "22;1H" + kCsi + "B", {20, 1}},
      {"CUF stops at 80", kCsi + "1;70H" + kCsi + "20C", {1, 80}},
      {"CUB stops at 1", kCsi + "1;10H" + kCsi + "20D", {1, 1}},
      {"CUP origin mode", kCsi + "5;20r" + kCsi + "?6h" + kCsi + "1;1H", {5, 1}},
      {"CUP origin mode limited", kCsi + "5;20r" + kCsi + "?6h" + kCsi + "30;1H", {20, 1}},
      {"HVP", kCsi + "3;4f", {3, 4}},
      {"DECOM reset homes", kCsi + "5;20r" + kCsi + "?6h" + kCsi + "?6l", {1, 1}},
      {"DECSTBM homes", kCsi + "9;9H" + kCsi + "5;20r", {1, 1}},
      {"DECSTBM homes to margin in origin mode", kCsi + "?6h" + kCsi + "5;20r", {5, 1}},
      {"HT to next stops", "\t\tx", {1, 18}},
      {"HT to 80 without stops", kCsi + "3g\t", {1, 80}},
      {"HTS and TBC 0", kCsi + "1;5H" + kEsc + "H" + kCsi + "1;1H\t" + kCsi + "g\r\t", {1, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Term t;
    t.feed(c.input);
    EXPECT_EQ(t.cursor(), c.cursor);
  }
}

TEST(Margins, LimitsAndSwaps) {
  struct Case {
    std::string params;
    int top, bottom;
  };
  // A region has at least two lines. "10;5" is not exchanged into 5;10: the bottom stays 5 and the
  // top becomes 4. "30;40" is limited to bottom 24 and top 23, and "1;1" has no room above, so its
  // bottom becomes 2. Zero counts as not given.
  const Case cases[] = {{"", 1, 24},       {"5;10", 5, 10}, {"10;5", 4, 5}, {"0;0", 1, 24},
                        {"30;40", 23, 24}, {"24", 23, 24},  {"1;1", 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    Term t;
    t.feed(kCsi + c.params + "r");
    EXPECT_EQ(t.ctx.term.top_margin, c.top);
    EXPECT_EQ(t.ctx.term.bottom_margin, c.bottom);
  }
}

TEST(Erase, Table) {
  struct Case {
    const char* name;
    std::string input;
    std::string column1;
    // Compared without trailing spaces, so "JJJJ" means columns 5 to 80 are blank and "" means the
    // whole line is.
    std::string line10;
  };
  const std::string at = kCsi + "10;5H";
  const std::string j = rep('J', 80);
  const Case cases[] = {
      {"ED 0", at + kCsi + "J", "ABCDEFGHIJ              ", "JJJJ"},
      {"ED 1", at + kCsi + "1J", rep(' ', 10) + "KLMNOPQRSTUVWX", "     " + j.substr(5)},
      {"ED 2", at + kCsi + "2J", rep(' ', 24), ""},
      {"ED 3 nothing", at + kCsi + "3J", "ABCDEFGHIJKLMNOPQRSTUVWX", j},
      {"EL 0", at + kCsi + "K", "ABCDEFGHIJKLMNOPQRSTUVWX", "JJJJ"},
      {"EL 1", at + kCsi + "1K", "ABCDEFGHI KLMNOPQRSTUVWX", "     " + j.substr(5)},
      {"EL 2", at + kCsi + "2K", "ABCDEFGHI KLMNOPQRSTUVWX", ""},
      {"ECH 3", at + kCsi + "3X", "ABCDEFGHIJKLMNOPQRSTUVWX", "JJJJ   " + j.substr(7)},
      {"ECH past 80", at + kCsi + "999X", "ABCDEFGHIJKLMNOPQRSTUVWX", "JJJJ"},
      {"ICH 2", at + kCsi + "2@", "ABCDEFGHIJKLMNOPQRSTUVWX", "JJJJ  " + j.substr(6)},
      {"DCH 2", at + kCsi + "2P", "ABCDEFGHIJKLMNOPQRSTUVWX", j.substr(2)},
      {"DCH 999", at + kCsi + "999P", "ABCDEFGHIJKLMNOPQRSTUVWX", "JJJJ"},
      {"IL 2", kCsi + "5;20r" + at + kCsi + "2L", "ABCDEFGHI  JKLMNOPQRUVWX", ""},
      {"DL 2", kCsi + "5;20r" + at + kCsi + "2M", "ABCDEFGHILMNOPQRST  UVWX", rep('L', 80)},
      {"IL past region clears", kCsi + "5;20r" + at + kCsi + "99L", "ABCDEFGHI           UVWX", ""},
      {"IL outside region nothing", kCsi + "12;20r" + at + kCsi + "2L", "ABCDEFGHIJKLMNOPQRSTUVWX",
       j},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Term t;
    // Writes the cells directly, so the cursor stays at home and no wrap is pending when the input
    // starts.
    t.fill_lines();
    t.feed(c.input);
    EXPECT_EQ(t.column1(), c.column1);
    EXPECT_EQ(t.line(10), c.line10);
  }
}

TEST(Erase, EdClearsAndLeavesTheCursorThenCupHomes) {
  Term t;
  t.fill_lines();
  t.feed(kCsi + "7;8H" + kCsi + "2J");
  EXPECT_EQ(t.cursor(), std::make_pair(7, 8));
  t.feed(kCsi + "H");
  EXPECT_EQ(t.cursor(), std::make_pair(1, 1));
}

TEST(Erase, IlAndDlMoveTheCursorToColumn1) {
  Term t;
  t.feed(kCsi + "10;40H" + rep('x', 41) + kCsi + "L");
  EXPECT_EQ(t.cursor(), std::make_pair(10, 1));
  EXPECT_EQ(t.ctx.term.pending_wrap, 0);
}

TEST(Erase, ElKeepsLineWidthEd0FromColumn1ResetsIt) {
  Term t;
  t.feed(kCsi + "3H" + kEsc + "#6" + kCsi + "3;40H" + kCsi + "2K");
  EXPECT_EQ(t.ctx.term.line_width[2], 1);
  // From column 1, ED 0 covers the line entirely, and then the width goes back to 0 as well.
  t.feed(kCsi + "3;1H" + kCsi + "J");
  EXPECT_EQ(t.ctx.term.line_width[2], 0);
}

TEST(Modes, AnsiAndPrivate) {
  Term t;
  t.feed(kCsi + "4;20h");
  EXPECT_EQ(t.ctx.term.insert_mode, 1);
  EXPECT_EQ(t.ctx.term.newline_mode, 1);
  t.feed("ab\ncd");  // LF acts as new line
  EXPECT_EQ(t.line(2), "cd");
  // The sense is inverted: setting mode 12 turns local echo off, resetting it turns echo on.
  t.feed(kCsi + "12h");
  EXPECT_EQ(t.ctx.kbd.local_echo, 0);
  t.feed(kCsi + "12l");
  EXPECT_EQ(t.ctx.kbd.local_echo, 1);
  t.feed(kCsi + "?25l");
  EXPECT_TRUE(t.m.cursor_hidden());
  t.feed(kCsi + "?25h");
  EXPECT_FALSE(t.m.cursor_hidden());
  // One reset, two directions: 18 clears print_form_feed, while 19 sets print_region_only.
  t.feed(kCsi + "?18;19l");
  EXPECT_EQ(t.ctx.printer.print_form_feed, 0);
  EXPECT_EQ(t.ctx.printer.print_region_only, 1);
}

TEST(Modes, DecanmEndsTheSequence) {
  Term t;
  // Resetting ?2 enters VT52 level at once and the parameters after it are dropped, so the 7 never
  // turns autowrap off.
  t.feed(kCsi + "?2;7l");
  EXPECT_EQ(t.ctx.settings.terminal_level, 52);
  EXPECT_EQ(t.ctx.settings.autowrap, 1);
}

TEST(Modes, DeccolmResetsMarginsClearsAndHomes) {
  Term t;
  t.fill_lines();
  t.feed(kCsi + "5;10r" + kCsi + "9;9H" + kCsi + "?3h");
  EXPECT_EQ(t.column1(), rep(' ', 24));
  EXPECT_EQ(t.cursor(), std::make_pair(1, 1));
  EXPECT_EQ(t.ctx.term.top_margin, 1);
  EXPECT_EQ(t.ctx.term.bottom_margin, 24);
  EXPECT_EQ(t.ctx.term.columns, 132);
  t.feed(kCsi + "?3l");
  EXPECT_EQ(t.ctx.term.columns, 80);
}

TEST(SelectiveErase, ProtectedCellsSurvive) {
  Term t;
  // No text follows the 1"q, yet the c survives: the protection goes to the cell under the cursor,
  // column 3, not to characters written later. The plain EL further down ignores it.
  t.feed("abcdef" + kCsi + "1;3H" + kCsi + "1\"q" + kCsi + "1;1H" + kCsi + "?2K");
  EXPECT_EQ(t.line(1), "  c");
  t.feed(kCsi + "2K");
  EXPECT_EQ(t.line(1), "");
}

TEST(SelectiveErase, RangesAndUnprotect) {
  Term t;
  t.fill_lines();
  // Column 5 is protected and stays so; column 6 is protected and released again, so it is erased
  // like its neighbours.
  t.feed(kCsi + "10;5H" + kCsi + "1\"q" + kCsi + "10;6H" + kCsi + "1\"q" + kCsi + "2\"q");
  t.feed(kCsi + "?1J");
  EXPECT_EQ(t.line(9), "");
  EXPECT_EQ(t.line(10), "    J " + rep('J', 74));
  EXPECT_EQ(t.line(11), rep('K', 80));
  t.feed(kCsi + "\"q" + kCsi + "?J");
  EXPECT_EQ(t.line(10), "    J");
  EXPECT_EQ(t.line(24), "");
}

TEST(SoftReset, ResetsModesAndMarginsButNotRenditionNorTheLine) {
  Term t;
  // Moves the modes, the margins, the tab stops and the level off their start values, so that the
  // checks below cannot pass by default.
  t.feed(kCsi + "5;10r" + kCsi + "?6h" + kCsi + "4h" + kCsi + "?7l" + kCsi + "?5h" + kCsi + "1m" +
         kCsi + "?1h" + kEsc + "=" + kCsi + "3g" + kCsi + "61\"p" + kCsi + "9;9H");
  // Set directly in the settings: the bell must come back, the speed and parity must not change.
  t.ctx.settings.bell_on = 0;
  t.ctx.settings.speed_bps = 1500000;
  t.ctx.settings.parity_code = 3;
  t.feed(kCsi + "!p");
  const TerminalState& s = t.ctx.term;
  EXPECT_EQ(s.top_margin, 1);
  EXPECT_EQ(s.bottom_margin, 24);
  EXPECT_EQ(s.origin_mode, 0);
  EXPECT_EQ(s.insert_mode, 0);
  EXPECT_EQ(s.reverse_screen, 0);
  EXPECT_EQ(t.ctx.settings.fore_colour, 7);
  EXPECT_EQ(t.ctx.settings.autowrap, 1);
  EXPECT_EQ(t.ctx.settings.bell_on, 1);
  EXPECT_EQ(t.ctx.settings.terminal_level, 200);
  EXPECT_EQ(t.ctx.settings.speed_bps, 1500000u) << "the line is not the host's to change";
  EXPECT_EQ(t.ctx.settings.parity_code, 3);
  EXPECT_EQ(t.ctx.kbd.cursor_keys_application, 0);
  EXPECT_EQ(t.ctx.kbd.keypad_application, 0);
  // Index 8 is column 9, a default stop that CSI 3g had cleared.
  EXPECT_EQ(s.tab_stops[8], 1);
  // The bold from CSI 1m outlives the reset, which is why the x below is drawn as 0x0F and not
  // 0x07.
  EXPECT_EQ(s.sgr_flags, 2);
  EXPECT_EQ(t.cursor(), std::make_pair(1, 1));
  t.feed("x");
  EXPECT_EQ(t.attr(1, 1), 0x0F);
}

TEST(Printer, AutoPrintCopiesTextControlsAndSequences) {
  Term t(1);
  // Sequences are copied byte for byte and still act on the screen. The ones that switch auto
  // print on and off are not copied themselves.
  t.feed(kCsi + "?5i" + "A" + kCsi + "1mB\r\n");
  EXPECT_EQ(t.m.printed, "A" + kCsi + "1mB\r\n");
  EXPECT_EQ(t.line(1), "AB");
  t.feed(kCsi + "?4iC");
  EXPECT_EQ(t.m.printed, "A" + kCsi + "1mB\r\n");
}

TEST(Printer, ControllerModeSendsTextToThePrinterOnly) {
  Term t(1);
  t.feed(kCsi + "5i" + "hello" + kCsi + "4i");
  EXPECT_EQ(t.m.printed, "hello");
  EXPECT_EQ(t.line(1), "");
}

TEST(Printer, PrintScreenAndRegion) {
  Term t(1);
  t.fill_lines();
  // 24 lines of 80 characters without line ends make 1920 bytes, and the form feed asked for by
  // ?18h is the last one.
  t.feed(kCsi + "?18h" + kCsi + "i");
  EXPECT_EQ(t.m.printed.size(), 1921u);
  EXPECT_EQ(t.m.printed.back(), '\f');
  t.m.printed.clear();
  t.feed(kCsi + "?18l" + kCsi + "?19l" + kCsi + "5;10r" + kCsi + "0i");
  EXPECT_EQ(t.m.printed, rep('E', 80) + rep('F', 80) + rep('G', 80) + rep('H', 80) + rep('I', 80) +
                             rep('J', 80));
}

TEST(Printer, WithoutAPrinterNothingSwitchesOn) {
  Term t;
  // With no printer attached the 5i must not take effect, or ab would vanish from the screen.
  t.feed(kCsi + "?5i" + kCsi + "5iab");
  EXPECT_EQ(t.ctx.printer.auto_print, 0);
  EXPECT_EQ(t.ctx.printer.print_control, 0);
  EXPECT_EQ(t.line(1), "ab");
}

TEST(Replay, SequencesAcrossRingRefillsAndTheDump) {
  Term t;
  std::string s;
  for (int i = 0; i < 3000; ++i) s += kCsi + "1;1H" + kCsi + "7m" + "x" + kCsi + "m";
  s += kCsi + "2;3H\xe9\xc4";
  replay_bytes(t.ctx, s);
  EXPECT_EQ(t.line(1), "x");
  std::string dump = dump_screen(t.ctx, true);
  std::string first = dump.substr(0, dump.find('\n'));
  EXPECT_EQ(first, "x" + rep(' ', 79));
  // The first line takes 80 bytes and its newline, so the second starts at 81. Its end is searched
  // for because the accented letters take two bytes each.
  std::string second = dump.substr(81, dump.find('\n', 81) - 81);
  EXPECT_EQ(second, "  \u00e9\u00c4" + rep(' ', 76));  // GR: é, then Ä (0x8E)
  size_t attrs = 0;
  // Steps over the 24 text lines to the first line of attributes.
  for (int i = 0; i < 24; ++i) attrs = dump.find('\n', attrs) + 1;
  // Two hex digits a cell: 70 for the reversed x, 07 for the untouched cell beside it.
  EXPECT_EQ(dump.substr(attrs, 4), "7007");
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 48);
}

}  // namespace
}  // namespace orn::test
