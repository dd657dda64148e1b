// While the start-up screen is up the line is already read: a telnet
// server is answered inside the platform's read, and a host's status,
// cursor and attribute requests (CSI 5 n, CSI 6 n, DA) are answered here
// within a quarter second.  The bytes stay in the ring, in order, for the
// terminal to show once the screen is gone; only the requests answered
// are taken out, so none is answered twice.
#pragma once

#include <cstddef>
#include <vector>

#include "terminal/vt_parser.h"

namespace orn {

struct Context;

class EarlyReports {
 public:
  explicit EarlyReports(Context& ctx) : ctx_(ctx) {}
  // Looks at the bytes that came since the last look and answers.
  void look();
  // The screen goes: the answered requests leave the ring.
  void finish();

  // Where the cursor would be once the bytes so far are shown.
  int line = 1, column = 1;
  bool pending_wrap = false;

 private:
  friend class EarlySink;
  struct Span {
    size_t from, length;
  };

  Context& ctx_;
  VtParser parser_;
  size_t scanned_ = 0;
  size_t sequence_start_ = 0;
  bool control_inside_ = false;  // a control acted on inside the request
  std::vector<Span> answered_;
};

}  // namespace orn
