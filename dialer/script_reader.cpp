/*
 * Turns a script's text into lines, commands and arguments for a runner. ScriptText deals out
 * 80-column buffers, parse_script_line names the command and the column after it, and the scanners
 * read on from that column. None of them changes the line, so several can scan it in turn.
 * rest_of_line and clock_argument rely on the buffer's last byte staying NUL. The state that moves
 * is ScriptText's position, which tell and seek expose for jumps.
 */
#include "dialer/script_reader.h"

#include <cstring>

#include "platform/ascii.h"

namespace orn {

namespace {

constexpr struct {
  const char* name;
  ScriptCommand command;
} kCommands[] = {
    {"cr", ScriptCommand::kCr},
    {"break", ScriptCommand::kBreak},
    {"sync", ScriptCommand::kSync},
    {"severity", ScriptCommand::kSeverity},
    {"if_err_goto", ScriptCommand::kIfErrGoto},
    {"goto", ScriptCommand::kGoto},
    {"type", ScriptCommand::kType},
    {"sleepuntil", ScriptCommand::kSleepUntil},
    {"dial", ScriptCommand::kDial},
    {"hangup", ScriptCommand::kHangup},
    {"wait", ScriptCommand::kWait},
    {"loop", ScriptCommand::kLoop},
    {"keyboard", ScriptCommand::kKeyboard},
    {"ksend", ScriptCommand::kKsend},
    {"krecv", ScriptCommand::kKrecv},
    {"xsend", ScriptCommand::kXsend},
    {"xrecv", ScriptCommand::kXrecv},
};

// A word this long cannot be a command; the line is ignored.
constexpr int kLongestWord = 18;

// The casts keep characters from 80h up as word characters; where char is signed they would be
// negative and fall below 20h.
bool blank(char c) { return c != 0 && static_cast<unsigned char>(c) <= 0x20; }
bool word_char(char c) { return static_cast<unsigned char>(c) > 0x20; }

int skip_blanks(const ScriptLineBuf& line, int col) {
  while (col < kScriptColumns && blank(line.text[col])) ++col;
  return col;
}

}  // namespace

ScriptText::ScriptText(const std::string& text) {
  text_.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) text_ += text[i];
}

bool ScriptText::next_line(ScriptLineBuf& line) {
  if (pos_ >= text_.size()) return false;
  std::memset(line.text, 0, sizeof line.text);
  size_t n = 0;
  bool cut = false;
  while (pos_ < text_.size() && n < kScriptColumns) {
    char c = text_[pos_++];
    if (c == '\n') break;
    // After the cut the columns are still counted but stay NUL, so the rest of the line is read
    // past and not taken as a new line. A tab cuts too.
    if (static_cast<unsigned char>(c) < 0x20) cut = true;
    if (!cut) line.text[n] = c;
    ++n;
  }
  // A line of exactly 80 characters: its line end belongs to it.
  if (n == kScriptColumns && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
  return true;
}

ParsedLine parse_script_line(const ScriptLineBuf& line) {
  ParsedLine p;
  int col = skip_blanks(line, 0);
  if (col >= kScriptColumns || line.text[col] == 0) return p;
  if (line.text[col] == ':') return p;
  if (line.text[0] == '/' && line.text[1] == '*') return p;
  int end = col;
  while (end < kScriptColumns && word_char(line.text[end])) ++end;
  if (end - col > kLongestWord || end >= kScriptColumns) return p;
  std::string word(line.text + col, line.text + end);
  p.kind = LineKind::kCommand;
  p.args = end;
  for (const auto& c : kCommands)
    if (ascii_equal_nocase(word.c_str(), c.name)) {
      p.command = c.command;
      return p;
    }
  // Back to kSkipped, so that kNone does not become an index into the runner's handler table.
  p.kind = LineKind::kSkipped;
  return p;
}

long scan_number(const ScriptLineBuf& line, int from, int* end) {
  int col = from;
  while (col < kScriptColumns && line.text[col] && line.text[col] != '"' &&
         (line.text[col] < '0' || line.text[col] > '9'))
    ++col;
  if (col >= kScriptColumns || line.text[col] < '0' || line.text[col] > '9') return -1;
  long value = 0;
  while (col < kScriptColumns && line.text[col] >= '0' && line.text[col] <= '9') {
    // Digits past this bound are read but not added, which keeps the value under ten million:
    // 12345678 gives 1234567, and end still lies after the 8.
    if (value < 1000000) value = value * 10 + (line.text[col] - '0');
    ++col;
  }
  if (end) *end = col;
  return value;
}

bool scan_string(const ScriptLineBuf& line, int from, std::string& text, int* end) {
  int col = from;
  while (col < kScriptColumns && line.text[col] && line.text[col] != '"') ++col;
  if (col >= kScriptColumns || line.text[col] != '"') return false;
  int start = ++col;
  while (col < kScriptColumns && line.text[col] && line.text[col] != '"') ++col;
  text.assign(line.text + start, line.text + col);
  // Lies past the closing quote, so a second scan_string from here finds the next string and does
  // not take this one's end for an opening quote.
  if (end) *end = col < kScriptColumns && line.text[col] == '"' ? col + 1 : col;
  return true;
}

std::string rest_of_line(const ScriptLineBuf& line, int from) {
  int col = skip_blanks(line, from);
  return col < kScriptColumns ? std::string(line.text + col) : std::string();
}

std::string label_argument(const ScriptLineBuf& line, int from) {
  std::string label = rest_of_line(line, from);
  if (!label.empty() && label[0] == ':') label.erase(0, 1);
  return label;
}

// The whole rest of the line has to match, so a blank after the label on just one of the two lines
// keeps them apart.
bool is_label_line(const ScriptLineBuf& line, const std::string& label) {
  return line.text[0] == ':' && ascii_equal_nocase(line.text + 1, label.c_str());
}

int severity_argument(const ScriptLineBuf& line, int from) {
  std::string word = rest_of_line(line, from);
  if (ascii_equal_nocase(word.c_str(), "abort")) return 1;
  if (ascii_equal_nocase(word.c_str(), "continue")) return 2;
  return 0;
}

ClockArg clock_argument(const ScriptLineBuf& line, int from, std::string& hhmm) {
  int col = from;
  while (col < kScriptColumns && line.text[col] && (line.text[col] < '0' || line.text[col] > '9'))
    ++col;
  if (col >= kScriptColumns || line.text[col] == 0) return ClockArg::kMissing;
  hhmm = line.text + col;
  // The runner compares this text with a clock of two-digit hours, so 7:30 with its four
  // characters is refused and 07:30 is taken. A blank after the time makes it six and is refused
  // too.
  if (hhmm.size() != 5) return ClockArg::kBad;
  for (char c : hhmm)
    if (c != ':' && (c < '0' || c > '9')) return ClockArg::kBad;
  auto number = [](const char* p) {
    int v = 0;
    for (int i = 0; i < 2 && p[i] >= '0' && p[i] <= '9'; ++i) v = v * 10 + (p[i] - '0');
    return v;
  };
  if (number(hhmm.c_str()) > 23 || number(hhmm.c_str() + 3) > 59) return ClockArg::kBad;
  return ClockArg::kGood;
}

std::vector<int> expand_carets(const std::string& text) {
  std::vector<int> out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '^') {
      out.push_back(static_cast<unsigned char>(c));
      continue;
    }
    // A caret at the end of the text gives nothing, and so does a pair outside both ranges, such
    // as ^9. ^1 gives 257.
    if (++i >= text.size()) break;
    char x = ascii_upper(text[i]);
    if (x >= 0x40 && x <= 0x5F)
      out.push_back(caret_code(x));
    else if (x >= '1' && x <= '4')
      out.push_back(kFunctionKey + (x - '0'));
  }
  return out;
}

}  // namespace orn
