// Reading the help file (a regular file only): a topic starts at a line equal to its header
// (case ignored), "endpanel" ends a page, "end" ends the topic, a page
// holds at most 21 lines.  Each line is cut at its first character that
// is not printable ASCII.
#pragma once

#include <cstdio>
#include <string>

namespace orn {

constexpr int kHelpPageLines = 21;
constexpr int kHelpLineBytes = 81;
// Far more than any help text; a bigger file is read this far.
constexpr long kMaxHelpBytes = 1 << 20;

struct HelpPage {
  char lines[kHelpPageLines][kHelpLineBytes];
  int count = 0;
  bool last = false;  // the topic ends with this page
};

class HelpReader {
 public:
  HelpReader() = default;
  ~HelpReader();
  HelpReader(const HelpReader&) = delete;
  HelpReader& operator=(const HelpReader&) = delete;

  // A regular file of a help file's size, no link at the name; `why` says what else.
  bool open(const std::string& path, std::string* why = nullptr);
  // Rewinds and reads up to the topic's header; false when it is not there.
  bool find_topic(const char* header);
  void read_page(HelpPage& page);

 private:
  bool next_line(char (&line)[kHelpLineBytes]);
  int get();
  std::FILE* file_ = nullptr;
  long taken_ = 0;     // bytes read since the last rewind
  bool held_ = false;  // `held_line_` is read again next
  char held_line_[kHelpLineBytes]{};
};

}  // namespace orn
