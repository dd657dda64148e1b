// The script reader without a machine: lines, their kinds, the command
// words, the argument scanners, the caret pairs and sleepuntil's time.
#include "dialer/script_reader.h"

#include <gtest/gtest.h>

#include <cstring>

namespace orn {
namespace {

// Checks the script reader on plain text: ScriptText cuts it into lines, parse_script_line finds
// the command and where its arguments begin, and the scanners take numbers, strings, labels and
// times from that column on. This helper makes the one-line buffer that most tests start from.
// Columns passed as plain numbers are the length of the command word, such as 4 for goto.
ScriptLineBuf buf(const std::string& text) {
  ScriptText t(text + "\n");
  ScriptLineBuf b;
  // EXPECT is used because ASSERT returns without a value, which a function returning a buffer
  // cannot do.
  EXPECT_TRUE(t.next_line(b));
  return b;
}

TEST(ScriptReader, LinesAreCutAt80AndAtControlCharacters) {
  std::string long_line(100, 'a');
  ScriptText t("cr\r\ntype\t\"x\"\n" + long_line + "\n" + std::string(80, 'b') + "\nlast");
  std::vector<std::string> got;
  ScriptLineBuf b;
  while (t.next_line(b)) got.push_back(b.text);
  // The text after the tab is dropped, and CR LF gives no empty line. 100 characters come back as
  // 80 and 20, while exactly 80 leave no empty rest. The last line needs no newline.
  std::vector<std::string> want = {
      "cr", "type", std::string(80, 'a'), std::string(20, 'a'), std::string(80, 'b'), "last"};
  EXPECT_EQ(got, want);
}

TEST(ScriptReader, LineKindsAndCommands) {
  struct Case {
    const char* line;
    LineKind kind;
    ScriptCommand command;
  };
  // Commands match in either case and after blanks, but only as whole words, so "typex" is not
  // type. Unknown words are skipped like labels and comments, without an error kind.
  const Case cases[] = {
      {"", LineKind::kSkipped, ScriptCommand::kNone},
      {"     ", LineKind::kSkipped, ScriptCommand::kNone},
      {":label", LineKind::kSkipped, ScriptCommand::kNone},
      {"   :indented", LineKind::kSkipped, ScriptCommand::kNone},
      {"/* type \"x\"", LineKind::kSkipped, ScriptCommand::kNone},
      {" /* not a comment", LineKind::kSkipped, ScriptCommand::kNone},
      {"frobnicate 3", LineKind::kSkipped, ScriptCommand::kNone},
      {"cr", LineKind::kCommand, ScriptCommand::kCr},
      {"  TYPE \"x\"", LineKind::kCommand, ScriptCommand::kType},
      {"If_Err_Goto x", LineKind::kCommand, ScriptCommand::kIfErrGoto},
      {"sleepuntil 09:30", LineKind::kCommand, ScriptCommand::kSleepUntil},
      {"xrecv f", LineKind::kCommand, ScriptCommand::kXrecv},
      {"typex", LineKind::kSkipped, ScriptCommand::kNone},
      {"waitwaitwaitwaitwa", LineKind::kSkipped, ScriptCommand::kNone},  // 18, unknown
      {"waitwaitwaitwaitwai", LineKind::kSkipped, ScriptCommand::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ParsedLine p = parse_script_line(buf(c.line));
    EXPECT_EQ(p.kind, c.kind);
    EXPECT_EQ(p.command, c.command);
  }
  // A command word that reaches column 80 makes the line ignored.
  EXPECT_EQ(parse_script_line(buf(std::string(79, ' ') + "c")).kind, LineKind::kSkipped);
  EXPECT_EQ(parse_script_line(buf(std::string(78, ' ') + "cr")).kind, LineKind::kSkipped);
  // 77 blanks put "cr" in columns 78 and 79, the last place where it still counts; one more blank
  // moves its end to column 80.
  EXPECT_EQ(parse_script_line(buf(std::string(77, ' ') + "cr")).kind, LineKind::kCommand);
}

TEST(ScriptReader, Arguments) {
  struct Case {
    const char* line;
    long number;
    bool has_string;
    const char* string;
  };
  // A missing number is -1. A missing string and an empty one both leave "" behind, so only the
  // return value tells them apart. A string ends at the next quote or at the end of the line.
  const Case cases[] = {
      {"wait", -1, false, ""},
      {"wait 5", 5, false, ""},
      {"wait 5 \"ogin:\"", 5, true, "ogin:"},
      {"wait \"port 22\"", -1, true, "port 22"},  // the number stops at the quote
      {"wait x12y", 12, false, ""},
      {"type \"unclosed", -1, true, "unclosed"},
      {"type \"\"", -1, true, ""},
      {"type \"a\"b\"", -1, true, "a"},
      {"dial 3 \"555-1234\"", 3, true, "555-1234"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ScriptLineBuf b = buf(c.line);
    int args = parse_script_line(b).args;
    // Both scanners start from the same column and neither depends on the other having run.
    EXPECT_EQ(scan_number(b, args), c.number);
    std::string s;
    EXPECT_EQ(scan_string(b, args, s), c.has_string);
    EXPECT_EQ(s, c.string);
  }
  // loop: the seconds come after the first string.
  ScriptLineBuf b = buf("loop 3 \"^M\" 7 \"ogin:\"");
  int end = 0;
  std::string send, expect;
  // Starting after "loop", this passes over the 3 and takes "^M". end must lie beyond the closing
  // quote, because the number scan stops at a quote; from there it finds 7 and not 3.
  ASSERT_TRUE(scan_string(b, 4, send, &end));
  EXPECT_EQ(scan_number(b, end), 7);
  ASSERT_TRUE(scan_string(b, end, expect));
  EXPECT_EQ(send, "^M");
  EXPECT_EQ(expect, "ogin:");
}

TEST(ScriptReader, LabelsAndSeverity) {
  EXPECT_EQ(label_argument(buf("goto start"), 4), "start");
  EXPECT_EQ(label_argument(buf("goto   :start"), 4), "start");
  EXPECT_EQ(label_argument(buf("goto"), 4), "");
  EXPECT_TRUE(is_label_line(buf(":START"), "start"));
  // An indented label is skipped when the script runs, as shown above, but it is no target for
  // goto: the colon has to be in the first column.
  EXPECT_FALSE(is_label_line(buf(" :start"), "start"));
  EXPECT_FALSE(is_label_line(buf(":starting"), "start"));
  EXPECT_EQ(severity_argument(buf("severity Continue"), 8), 2);
  EXPECT_EQ(severity_argument(buf("severity   ABORT"), 8), 1);
  // Only the single word counts: 1 is abort, 2 is continue, and anything else, including extra
  // words, gives 0.
  EXPECT_EQ(severity_argument(buf("severity abort now"), 8), 0);
  EXPECT_EQ(severity_argument(buf("severity"), 8), 0);
}

TEST(ScriptReader, SleepuntilTimes) {
  struct Case {
    const char* line;
    ClockArg result;
  };
  // Words before the first digit are passed over, and without a digit the time is missing. From
  // that digit to the end of the line it must be exactly HH:MM, so a one-digit hour or a trailing
  // blank is bad.
  const Case cases[] = {
      {"sleepuntil 09:30", ClockArg::kGood},    {"sleepuntil 23:59", ClockArg::kGood},
      {"sleepuntil 00:00", ClockArg::kGood},    {"sleepuntil 24:00", ClockArg::kBad},
      {"sleepuntil 23:60", ClockArg::kBad},     {"sleepuntil 9:30", ClockArg::kBad},
      {"sleepuntil 09:30 ", ClockArg::kBad},    {"sleepuntil 09.30", ClockArg::kBad},
      {"sleepuntil", ClockArg::kMissing},       {"sleepuntil at noon", ClockArg::kMissing},
      {"sleepuntil at 12:00", ClockArg::kGood},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string hhmm;
    EXPECT_EQ(clock_argument(buf(c.line), 10, hhmm), c.result);
  }
}

TEST(ScriptReader, CaretPairs) {
  struct Case {
    const char* text;
    std::vector<int> out;
  };
  // A caret and the next character form one control code, the capital's code less 0x40: M is 0x4D
  // and gives 0x0D. Pairs are taken from the left, so in "^^M" the second caret is used up as 0x1E
  // and M stays a letter. "^1" and "^4" give function key codes instead, which is why the output
  // holds ints.
  const Case cases[] = {
      {"ab", {'a', 'b'}},   {"^M", {0x0D}},         {"^m", {0x0D}},
      {"^[", {0x1B}},       {"^@^_", {0x00, 0x1F}}, {"^1^4", {kFunctionKey + 1, kFunctionKey + 4}},
      {"^5x", {'x'}},                       // no meaning: the pair sends nothing
      {"^ x", {'x'}},       {"x^", {'x'}},  // a caret at the end pairs with nothing
      {"^^M", {0x1E, 'M'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(expand_carets(c.text), c.out);
  }
}

}  // namespace
}  // namespace orn
