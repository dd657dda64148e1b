// The window every transfer dialog opens (rows 5-23, columns 5-60): its
// frame, the questions asked in it, the progress panel it turns into, and
// the result line.  The cursor and colours found on opening come back on
// every way out.
#pragma once

#include <cstddef>
#include <string>

#include "ui/scoped_window.h"

namespace orn {

struct Context;

// A name takes what one directory entry holds; the field shows 32 columns.
constexpr size_t kNameMax = 255;
constexpr int kNameColumns = 32;

class TransferWindow {
 public:
  TransferWindow(Context& ctx, const char* title);
  ~TransferWindow();
  TransferWindow(const TransferWindow&) = delete;
  TransferWindow& operator=(const TransferWindow&) = delete;

  // Edits a name in the name field; false on Esc or an empty name.
  bool edit_name(std::string& name);
  // Asks `question` at row 13 and waits for one of `letters` (upper case,
  // either case accepted); 0 on Esc.  The answer is echoed in upper case.
  char ask(const char* question, const char* letters);
  // Why nothing happens ("File Not Found!", ...) at row 13, and a key.
  void notice(const char* text);
  // The question area becomes the Blocks, Bytes, progress and Message
  // fields, with the protocol's cancel hint below.
  void show_panel(const char* cancel_hint);
  // The bells, "Done." or "Failed.", and a key.
  void result(bool ok);

 private:
  Context& ctx_;
  int row_, col_;
  unsigned char shape_start_, shape_end_;
  bool visible_;
  ScopedWindow window_;
};

}  // namespace orn
