// Reading a login script without running it: the file's lines as the
// runner sees them (at most 80 characters, cut at the first control
// character), what kind each line is, the command table, and the argument
// scanners.  Nothing here does I/O.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orn {

constexpr int kScriptColumns = 80;

// One line's buffer: 80 columns, NUL from the first character below 20h.
struct ScriptLineBuf {
  char text[kScriptColumns + 1]{};
};

// A script file's text, read a line at a time.  A line longer than 80
// characters goes on as the next line, as a fixed buffer reads it.
class ScriptText {
 public:
  // CR LF line ends read as LF, as a text-mode read gives them.
  explicit ScriptText(const std::string& text);
  bool next_line(ScriptLineBuf& line);
  size_t tell() const { return pos_; }
  void seek(size_t pos) { pos_ = pos; }

 private:
  std::string text_;
  size_t pos_ = 0;
};

enum class ScriptCommand {
  kCr,
  kBreak,
  kSync,
  kSeverity,
  kIfErrGoto,
  kGoto,
  kType,
  kSleepUntil,
  kDial,
  kHangup,
  kWait,
  kLoop,
  kKeyboard,
  kKsend,
  kKrecv,
  kXsend,
  kXrecv,
  kNone,  // an unknown word: the line is ignored
};

enum class LineKind { kSkipped, kCommand };

struct ParsedLine {
  LineKind kind = LineKind::kSkipped;
  ScriptCommand command = ScriptCommand::kNone;
  int args = 0;  // the column after the command word
};

// Blank, label, comment and over-long words are skipped.
ParsedLine parse_script_line(const ScriptLineBuf& line);

// A run of digits found scanning forward from `from`, stopping at a double
// quote; -1 when there is none.  `end` (when given) is the column after it.
long scan_number(const ScriptLineBuf& line, int from, int* end = nullptr);
// The text between the first double quote from `from` and the next one (or
// the end of the line).  False when there is no opening quote.
bool scan_string(const ScriptLineBuf& line, int from, std::string& text, int* end = nullptr);
// The rest of the line from its first non-blank character after `from`.
std::string rest_of_line(const ScriptLineBuf& line, int from);
// A jump's label: the rest of the line without one leading ":".
std::string label_argument(const ScriptLineBuf& line, int from);
// Whether `line` is the label line ":LABEL" written in column 0.
bool is_label_line(const ScriptLineBuf& line, const std::string& label);
// "abort" gives 1, "continue" 2, anything else 0.
int severity_argument(const ScriptLineBuf& line, int from);

// sleepuntil's argument.
enum class ClockArg { kMissing, kBad, kGood };
ClockArg clock_argument(const ScriptLineBuf& line, int from, std::string& hhmm);

// What a sent string's caret pairs stand for: byte values 0..255, or
// kFunctionKey + n for the PC key Fn (1 to 4).
constexpr int kFunctionKey = 0x100;
std::vector<int> expand_carets(const std::string& text);

}  // namespace orn
