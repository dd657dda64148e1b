// The reader keeps one line of look-ahead: after a full page it peeks at
// the next line to know whether the topic ends there, and hands the line
// back as the next page's first when it does not.
#include "tools/help_file.h"

#include <cctype>
#include <cstring>

#include "platform/host_files.h"

namespace orn {

namespace {

bool printable(int c) { return c >= 0x20 && c < 0x7F; }

bool same_text(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) !=
        std::tolower(static_cast<unsigned char>(*b)))
      return false;
  return *a == *b;
}

}  // namespace

HelpReader::~HelpReader() {
  if (file_) std::fclose(file_);
}

bool HelpReader::open(const std::string& path, std::string* why) {
  file_ = open_own_file(path, OwnFile::kHelp, why);
  return file_ != nullptr;
}

// Past the limit the file is taken to end: a topic is looked for from the
// start each time, and a huge file must not stall every look.
int HelpReader::get() {
  if (taken_ >= kMaxHelpBytes) return EOF;
  ++taken_;
  return std::getc(file_);
}

bool HelpReader::next_line(char (&line)[kHelpLineBytes]) {
  if (held_) {
    held_ = false;
    std::memcpy(line, held_line_, sizeof line);
    return true;
  }
  int c = get();
  if (c == EOF) return false;
  int n = 0;
  bool cut = false;
  for (; c != EOF && c != '\n'; c = get()) {
    if (!printable(c)) cut = true;
    if (!cut && n < kHelpLineBytes - 1) line[n++] = static_cast<char>(c);
  }
  line[n] = 0;
  return true;
}

bool HelpReader::find_topic(const char* header) {
  std::rewind(file_);
  taken_ = 0;
  held_ = false;
  char line[kHelpLineBytes];
  while (next_line(line))
    if (same_text(line, header)) return true;
  return false;
}

void HelpReader::read_page(HelpPage& page) {
  page.count = 0;
  page.last = false;
  char line[kHelpLineBytes];
  while (page.count < kHelpPageLines) {
    if (!next_line(line) || same_text(line, "end")) {
      page.last = true;
      return;
    }
    if (same_text(line, "endpanel")) return;
    std::memcpy(page.lines[page.count++], line, sizeof line);
  }
  if (!next_line(line) || same_text(line, "end")) {
    page.last = true;
    return;
  }
  std::memcpy(held_line_, line, sizeof line);
  held_ = true;
}

}  // namespace orn
