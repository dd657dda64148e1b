// The small window the capture, upload and screen image tools ask for a
// file name in: window 5,5 to 13,60 in the tool's colours, its title, a
// boxed field of 32 columns that scrolls through a name of up to 255
// bytes.  The window then holds the tool's own
// messages and closes itself on every way out.
#pragma once

#include <cstddef>
#include <string>

#include "ui/scoped_window.h"

namespace orn {

struct Context;

struct NamePrompt {
  const char* title;
  int fg, bg;  // on a colour display; monochrome is black on white
};

constexpr size_t kFileNameMax = 255;

class NameWindow {
 public:
  NameWindow(Context& ctx, const NamePrompt& prompt);
  bool ok() const { return window_.ok(); }
  // Reads the name, starting empty; false on Esc (or without a window).
  bool ask(std::string& name);
  void clear();
  void close() { window_.close(); }
  // A line at (row, col) cut to the window, without a wait.
  void note(int row, int col, const std::string& text);
  // A message at (row, col), then a wait for any key.
  void tell(int row, int col, const char* text, const char* more = nullptr, int more_col = 0);

 private:
  static Context& set_colours(Context& ctx, int fg, int bg);
  Context& ctx_;
  int fg_, bg_;
  const char* title_;
  ScopedWindow window_;
};

// The terminal's colours and cursor as the tool found them.
void restore_terminal_cursor(Context& ctx, int line, int col);

}  // namespace orn
