// Reading of sequences: embedded controls, CAN/SUB/ESC, time-outs on the
// virtual clock, the parameter limits, the ESC table and C1 introducers.
#include <gtest/gtest.h>

#include "config/config_state.h"
#include "terminal/terminal_state.h"
#include "tests/terminal/fixture.h"

namespace orn::test {
namespace {

const std::string kEsc = "\x1b";
const std::string kCsi = "\x1b[";

struct SeqCase {
  const char* name;
  std::string input;
  std::string line1;
  std::pair<int, int> cursor;
};

TEST(Sequences, ControlsInsideAreActedOnAndDoNotBreakThem) {
  // A control acts at once and the sequence then goes on. In the first row the CR returns to
  // column 1 and the finished 1;2H puts x over the b; in the second BS goes from column 4 to 3 and
  // 5C on to 8. After CAN or SUB the rest is plain text. Some literals are split because C and b
  // are hex digits and would otherwise be read as part of the escape before them.
  const SeqCase cases[] = {
      {"CR inside CUP", "abc" + kCsi + "1\r;2H" + "x", "axc", {1, 3}},
      {"BS inside CUF", "abc" + kCsi + "\b5C" + "x", "abc    x", {1, 9}},
      {"BEL inside", kCsi + "3\aCx", "   x", {1, 5}},
      {"CAN abandons",
       kCsi + "3\x18"
              "Cx",
       "Cx",
       {1, 3}},
      {"SUB abandons and draws",
       kCsi + "3\x1a"
              "Cx",
       "\xA8"
       "Cx",
       {1, 4}},
      {"ESC restarts", kCsi + "3" + kCsi + "2Cx", "  x", {1, 4}},
      {"ESC after a control restarts", kCsi + "3\r" + kCsi + "2Cx", "  x", {1, 4}},
      {"unknown final ignored", kCsi + "5yx", "x", {1, 2}},
      {"an intermediate and a final no row takes: dropped", kCsi + "1$px", "x", {1, 2}},
      {"a parameter byte after an intermediate: ignored to the final", kCsi + "1$1px", "x", {1, 2}},
      {"DEL inside is ignored",
       kCsi + "2\x7f"
              "Cx",
       "  x",
       {1, 4}},
      {"DEL is drawn",
       "a\x7f"
       "b",
       "a\x7f"
       "b",
       {1, 4}},
      {"ENQ ignored",
       "a\x05"
       "b",
       "ab",
       {1, 3}},
  };
  for (const SeqCase& c : cases) {
    SCOPED_TRACE(c.name);
    Term t;
    t.feed(c.input);
    EXPECT_EQ(t.line(1), c.line1);
    EXPECT_EQ(t.cursor(), c.cursor);
  }
}

TEST(Sequences, APauseOf54TicksAbandonsTheSequence) {
  Term t;
  // The A comes 72 ticks after the unfinished CSI 3, past the limit of 54, so it is text and not a
  // cursor movement. The second CSI 3 gets its C after 53 ticks, just in time: the cursor moves
  // from column 1 to 4 and the exclamation mark lands there.
  uint32_t now = t.m.tick_count();
  t.m.line_in(kCsi + "3", now);
  t.m.line_in("A", now + 4 * 18);
  t.m.line_in("\r\n\n" + kCsi + "3", now + 5 * 18);
  t.m.line_in("C!", now + 5 * 18 + 53);
  t.drain();
  EXPECT_EQ(t.line(1), "A");
  EXPECT_EQ(t.line(3), "   !");
}

TEST(Sequences, TimeOutInsideADcsEndsIt) {
  Term t;
  uint32_t now = t.m.tick_count();
  t.m.line_in(kEsc + "Pabc", now);
  // The 60 ticks of silence end the string though no terminator came, so def is drawn as text.
  t.m.line_in("def", now + 60);
  t.drain();
  EXPECT_EQ(t.line(1), "def");
}

TEST(Sequences, DcsIsSwallowedWholeButItsControlsAct) {
  Term t;
  // The CR inside the string still returns the cursor to column 1, so y replaces the x. Had it
  // been swallowed with the rest, the line would read xy.
  t.feed("x" + kEsc + "P1;2|some\rthing" + kEsc + "\\y");
  EXPECT_EQ(t.line(1), "y");
  EXPECT_EQ(t.cursor(), std::make_pair(1, 2));
}

// Nothing of a string's body reaches the screen: the text after it lands
// where the string began.
TEST(Sequences, EveryKindOfStringIsConsumedToItsEnd) {
  // An OSC may end with BEL or with ST, and its bytes above 0x7F are swallowed too. In the last
  // row the 13 characters of the prompt leave the cursor at 14, though line() drops the final
  // space.
  const SeqCase cases[] = {
      {"OSC title ended by BEL", kEsc + "]0;my title\aX", "X", {1, 2}},
      {"OSC ended by ST", kEsc + "]2;t" + kEsc + "\\X", "X", {1, 2}},
      {"OSC with UTF-8 in it", kEsc + "]0;r\xc3\xa9sum\xc3\xa9\aX", "X", {1, 2}},
      {"8-bit OSC and ST",
       "\x9d"
       "0;t\x9cX",
       "X",
       {1, 2}},
      {"APC", kEsc + "_G" + rep('a', 300) + kEsc + "\\X", "X", {1, 2}},
      {"PM", kEsc + "^pm" + kEsc + "\\X", "X", {1, 2}},
      {"SOS", kEsc + "Xsos" + kEsc + "\\X", "X", {1, 2}},
      {"a bash prompt's title", kEsc + "]0;user@host: ~\auser@host:~$ ", "user@host:~$", {1, 14}},
  };
  for (const SeqCase& c : cases) {
    SCOPED_TRACE(c.name);
    Term t;
    t.feed(c.input);
    EXPECT_EQ(t.line(1), c.line1);
    EXPECT_EQ(t.cursor(), c.cursor);
  }
}

TEST(Sequences, APauseInsideAnOscEndsItAsForADcs) {
  Term t;
  t.feed(kEsc + "]0;abc");
  // feed alone never looks at the deadline; feed_after advances the clock and lets the pending
  // string time out before the bytes go in.
  t.feed_after(60, "def");
  EXPECT_EQ(t.line(1), "def");
}

TEST(Parameters, SixteenBitWrapAndFourteenDigitLimit) {
  Term t;
  // 99999 - 131072 = -31073 as a signed 16-bit number. A count below 1 is taken as 1, so row 10
  // becomes 9.
  t.feed(kCsi + "10;10H" + kCsi + "99999A");  // -31073: at least 1
  EXPECT_EQ(t.cursor(), std::make_pair(9, 10));
  // 14 digits kept (00000000000005), the rest dropped: row 5.
  t.feed(kCsi + "00000000000005999;3H");
  EXPECT_EQ(t.cursor(), std::make_pair(5, 3));
  t.feed(kCsi + "65541;7H");  // 65541 wraps to 5
  EXPECT_EQ(t.cursor(), std::make_pair(5, 7));
}

TEST(Parameters, TheThirtiethSemicolonIsTheFinal) {
  std::string many;
  // Each round adds one parameter and one separator, 29 in all, which leaves room for one last
  // parameter.
  for (int i = 0; i < 29; ++i) many += "1;";
  Term t;
  t.feed(kCsi + many + "7m" + "x");  // 29 separators: SGR with 30 parameters
  // The 1s give bold and the thirtieth parameter, 7, reverses it: 0x0F becomes 0xF0. Had the last
  // one been lost, this would be 0x0F.
  EXPECT_EQ(t.attr(1, 1), 0xF0);
  Term u;
  u.feed(kCsi + many + "1;7m" + "x");  // the 30th ";" ends it; "7mx" is text
  EXPECT_EQ(u.line(1), "7mx");
  // The semicolon as final byte is no known function, so the 1s read before it are dropped and the
  // text keeps the default attribute.
  EXPECT_EQ(u.attr(1, 1), 0x07);
}

TEST(Parameters, EmptyAndLeadingSemicolon) {
  Term t;
  // The missing row counts as 1, and only the column is taken from the sequence.
  t.feed(kCsi + ";5H");
  EXPECT_EQ(t.cursor(), std::make_pair(1, 5));
  t.feed(kCsi + "30;100H");
  EXPECT_EQ(t.cursor(), std::make_pair(24, 80));
  t.feed(kCsi + "H");
  EXPECT_EQ(t.cursor(), std::make_pair(1, 1));
}

TEST(EscTable, IndexReverseIndexNextLineWithARegion) {
  struct Case {
    const char* name;
    std::string input;
    std::string column1;
    std::pair<int, int> cursor;
  };
  const Case cases[] = {
      {"IND on bottom margin", kCsi + "10;5H" + kEsc + "D", "ABCDFGHIJ KLMNOPQRSTUVWX", {10, 5}},
      {"IND below region moves", kCsi + "20;5H" + kEsc + "D", "ABCDEFGHIJKLMNOPQRSTUVWX", {21, 5}},
      {"IND on line 24 scrolls 5..24",
       kCsi + "24;5H" + kEsc + "D",
       "ABCDFGHIJKLMNOPQRSTUVWX ",
       {24, 5}},
      {"RI on top margin", kCsi + "5;5H" + kEsc + "M", "ABCD EFGHIKLMNOPQRSTUVWX", {5, 5}},
      {"RI above region moves", kCsi + "3;5H" + kEsc + "M", "ABCDEFGHIJKLMNOPQRSTUVWX", {2, 5}},
      {"RI on line 1 scrolls 1..10",
       kCsi + "1;5H" + kEsc + "M",
       " ABCDEFGHIKLMNOPQRSTUVWX",
       {1, 5}},
      {"NEL on bottom margin", kCsi + "10;5H" + kEsc + "E", "ABCDFGHIJ KLMNOPQRSTUVWX", {10, 1}},
      {"C1 IND", kCsi + "10;5H\x84", "ABCDFGHIJ KLMNOPQRSTUVWX", {10, 5}},
      {"LF below region scrolls region", kCsi + "20;5H\n", "ABCDFGHIJ KLMNOPQRSTUVWX", {20, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Term t;
    t.fill_lines();
    // Margins come first because setting them homes the cursor; each row then moves it where it
    // needs it.
    t.feed(kCsi + "5;10r" + c.input);
    EXPECT_EQ(t.column1(), c.column1);
    EXPECT_EQ(t.cursor(), c.cursor);
  }
}

TEST(EscTable, DecalnFillsWithEAndLeavesTheCursor) {
  Term t;
  // Reverse video and margins are set to show that neither counts: the fill uses the default
  // attribute and covers all 24 lines. The margins themselves are left as they were.
  t.feed(kCsi + "7m" + kCsi + "5;10r" + kCsi + "3;4H" + kEsc + "#8");
  for (int l = 1; l <= 24; ++l) EXPECT_EQ(t.line(l), rep('E', 80));
  EXPECT_EQ(t.attr(12, 40), 0x07);
  EXPECT_EQ(t.cursor(), std::make_pair(3, 4));
  EXPECT_EQ(t.ctx.term.top_margin, 5);
}

TEST(EscTable, SaveAndRestoreCursor) {
  Term t;
  // Everything saved is changed between ESC 7 and ESC 8. If the set were not restored, q would
  // come out as a horizontal line, and without the rendition it would be 0x07 instead of 0x0F.
  t.feed(kCsi + "5;6H" + kCsi + "1m" + kEsc + "7" + kEsc + "(0" + kCsi + "0m" + kCsi + "H" + kEsc +
         "8q");
  EXPECT_EQ(t.at(5, 6), 'q');  // ASCII back in GL
  EXPECT_EQ(t.attr(5, 6), 0x0F);
  EXPECT_EQ(t.cursor(), std::make_pair(5, 7));
}

TEST(EscTable, RestoreWithoutSaveHomesAndResetsSets) {
  Term t;
  // No ESC 7 came before, so ESC 8 falls back to start values: home, plain ASCII, default
  // attribute, and autowrap on although ?7l had switched it off.
  t.feed(kCsi + "1m" + kEsc + "(0" + kCsi + "?7l" + kCsi + "9;9H" + kEsc + "8" + "q");
  EXPECT_EQ(t.at(1, 1), 'q');
  EXPECT_EQ(t.attr(1, 1), 0x07);
  EXPECT_EQ(t.ctx.settings.autowrap, 1);
}

// A full reset gives the terminal its start values, whatever the host
// changed: after it, "q" is a q in the default attribute at the home
// position, and text goes where a fresh terminal puts it.
TEST(EscTable, RisResetsWhatAVt220Resets) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;  // sent after the reset
    std::string line1;
    std::pair<int, int> cursor;
  };
  // The text sent after the reset is chosen to look different if the mode survived. In insert mode
  // the X would give Xab instead of Xb; with newline mode b would start at column 1 and leave the
  // cursor at 2;2, not 2;3; and 0x69 through G2 would show an accented e instead of i.
  const Case cases[] = {
      {"G1 line drawing shifted in", kEsc + ")0\x0e", "q", "q", {1, 2}},
      {"G0 line drawing", kEsc + "(0", "q", "q", {1, 2}},
      {"GL from G2 by LS2", kEsc + "n", "\x69", "i", {1, 2}},
      {"rendition", kCsi + "1;7m", "q", "q", {1, 2}},
      {"insert mode", kCsi + "4h", "ab\rX", "Xb", {1, 2}},
      {"origin mode and margins", kCsi + "5;10r" + kCsi + "?6h", kCsi + "H" + "q", "q", {1, 2}},
      {"tab stops cleared", kCsi + "3g", "\tq", "        q", {1, 10}},
      {"autowrap off", kCsi + "?7l", rep('a', 81), rep('a', 80), {2, 2}},
      {"newline mode", kCsi + "20h", "a\nb", "a", {2, 3}},
      {"double width line", kEsc + "#6", "q", "q", {1, 2}},
      {"132 columns", kCsi + "?3h", rep('a', 81), rep('a', 80), {2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Term t;
    // The x's give the reset something to clear and, where the line fills up, leave a wrap pending
    // that must not carry over to the first character after it.
    t.feed(c.before + kCsi + "24;1H" + rep('x', 80) + kEsc + "c");
    EXPECT_EQ(t.line(24), "");
    t.feed(c.after);
    EXPECT_EQ(t.line(1), c.line1);
    EXPECT_EQ(t.cursor(), c.cursor);
    EXPECT_EQ(t.attr(1, 1), 0x07);
    EXPECT_EQ(t.ctx.term.top_margin, 1);
    EXPECT_EQ(t.ctx.term.bottom_margin, 24);
  }
}

// Counts calls of the reload command. It is cleared for each round, since it outlives the Term.
int rereads = 0;
void count_reread(Context&) { ++rereads; }

// Without a configuration read there is nothing to read again: no box, no
// pause, the next byte is shown at once.  With one, the session's feed
// stops after the reset so the main loop reads it before the next byte.
TEST(EscTable, RisRereadsOnlyAConfigurationThatWasRead) {
  for (bool loaded : {false, true}) {
    SCOPED_TRACE(loaded ? "loaded" : "none");
    Term t;
    uint32_t start = t.m.tick_count();
    rereads = 0;
    t.ctx.commands.reload_configuration = &count_reread;
    t.ctx.config.loaded = loaded;
    const std::string bytes = kEsc + "cAFTER";
    // Calls term_feed directly, because Term::feed goes on until all bytes are taken and would
    // hide the early stop.
    size_t taken = term_feed(t.ctx, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // With a configuration loaded only ESC and c are taken; AFTER stays with the caller until the
    // reading is done.
    EXPECT_EQ(taken, loaded ? 2u : bytes.size());
    // The terminal only leaves a request here. Carrying it out is the caller's part, which is why
    // the count stays 0.
    EXPECT_EQ(t.ctx.parser.reread_wanted, loaded ? 1 : 0);
    EXPECT_EQ(rereads, 0) << "never from inside the terminal";
    EXPECT_EQ(t.m.tick_count(), start) << "no pause";
  }
}

TEST(C1, CsiByteActsAtLevel200WithDecSetsAndIsACharacterWithIbm) {
  Term t;
  t.feed(
      "\x9b"
      "5Cx");
  EXPECT_EQ(t.line(1), "     x");
  Term u;
  // With the IBM set 0x9B is a printable character, so all four bytes are drawn and nothing moves.
  u.ctx.settings.dec_charset = 0;
  u.feed(
      "\x9b"
      "5Cx");
  EXPECT_EQ(u.line(1),
            "\x9b"
            "5Cx");
}

TEST(C1, Level100ClearsBit7) {
  Term t;
  t.ctx.settings.terminal_level = 100;
  // Sent over the line and not by feed, so the byte passes the UART and the receive ring. 0xE9
  // without bit 7 is 0x69, the letter i.
  t.feed_line("\xe9");
  EXPECT_EQ(t.line(1), "i");
}

TEST(Charsets, DesignationsAndShifts) {
  struct Case {
    const char* name;
    std::string input;
    std::string line1;
  };
  // A set reached through GR is looked up without bit 7: 0xF1 is q, 0x71, and gives the same
  // horizontal line as q in the first row. LS2 shows the reverse, 0x69 in GL giving the character
  // that 0xE9 gives in GR.
  const Case cases[] = {
      {"box", kEsc + "(0lqqk" + kEsc + "(B", "\xDA\xC4\xC4\xBF"},
      {"SO/SI", kEsc + ")0\x0ex\x0fx", "\xB3x"},
      {"national", kEsc + "(A#" + kEsc + "(K#", "\x9C\x9C"},
      {"supplemental in GR", "\xe9", "\x82"},
      {"graphics into GR", kEsc + "~\xf1", "\xC4"},
      {"LS2 into GL", kEsc + "n\x69", "\x82"},
      {"NRC mode", kCsi + "?42h#" + kCsi + "?42l#", "\x9C#"},
      {"IBM: no translation", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Term t;
    t.feed(c.input);
    EXPECT_EQ(t.line(1), c.line1);
  }
  // Needs a setting changed before the first byte, which a table row cannot do. The designation is
  // still consumed as a sequence, but q and 0xE9 go to the screen untranslated.
  Term ibm;
  ibm.ctx.settings.dec_charset = 0;
  ibm.feed(kEsc + "(0q\xe9");
  EXPECT_EQ(ibm.line(1), "q\xe9");
}

TEST(Reports, RepliesToTheHost) {
  struct Case {
    const char* name;
    std::string input;
    std::string reply;
  };
  // With origin mode on and the top margin at 5, 6;20H goes to screen row 5 + 6 - 1 = 10, and the
  // report gives that absolute row. A private DSR with two parameters gets two separate replies,
  // in order. After S8C1T the reply opens with the single byte 0x9B instead of ESC and a bracket.
  const Case cases[] = {
      {"DA at 200", kCsi + "c", kCsi + "?62;2;6;9c"},
      {"DECID", kEsc + "Z", kCsi + "?62;2;6;9c"},
      {"DA at 100 after DECSCL 61", kCsi + "61\"p" + kCsi + "0c", kCsi + "?1;2c"},
      {"secondary DA", kCsi + ">0c", kCsi + ">1;10;0c"},
      {"DSR", kCsi + "5n", kCsi + "0n"},
      {"CPR absolute in origin mode", kCsi + "5;20r" + kCsi + "?6h" + kCsi + "6;20H" + kCsi + "6n",
       kCsi + "10;20R"},
      {"no printer", kCsi + "?15n", kCsi + "?13n"},
      {"private per parameter", kCsi + "?15;26n", kCsi + "?13n" + kCsi + "?27;1n"},
      {"8-bit after S8C1T", kEsc + " G" + kCsi + "5n",
       "\x9b"
       "0n"},
      {"DECSCL 62;1 back to 7-bit", kEsc + " G" + kCsi + "62;1\"p" + kCsi + "5n", kCsi + "0n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Term t;
    t.feed(c.input);
    EXPECT_EQ(t.replies(), c.reply);
  }
}

TEST(FlowControl, XoffHoldsRepliesUntilXon) {
  Term t;
  // The request is handled while output is stopped; its reply waits and is not lost.
  t.feed("\x13" + kCsi + "5n");
  EXPECT_EQ(t.replies(), "");
  t.feed("\x11");
  // replies() empties the output when it reads, so this is only what XON released.
  EXPECT_EQ(t.replies(), kCsi + "0n");
}

TEST(Levels, Vt52ModeAndBack) {
  Term t;
  // Application cursor keys are set first to show that the change to VT52 level leaves them alone.
  t.feed(kCsi + "?1h" + kCsi + "?2l");
  EXPECT_EQ(t.ctx.kbd.cursor_keys_application, 1);
  EXPECT_EQ(t.ctx.settings.terminal_level, 52);
  // ESC < is a VT52 command and returns to level 200. The CSI c after it is therefore read as an
  // ANSI sequence again and answered as at that level.
  t.feed(kEsc + "<" + kCsi + "c");
  EXPECT_EQ(t.ctx.settings.terminal_level, 200);
  EXPECT_EQ(t.replies(), kCsi + "?62;2;6;9c");
}

}  // namespace
}  // namespace orn::test
