// The line as both ZMODEM ends use it: switched to 8N1 and raw reception
// for the whole call, and its speed, which sizes subpackets and the
// garbage allowed before a header.
#pragma once

#include "serial/line_scope.h"

namespace orn {
struct Context;
}

namespace orn::zm {

class TransferLine {
 public:
  explicit TransferLine(Context& ctx) : format_(ctx), raw_(ctx) {}

 private:
  ScopedLineFormat8N1 format_;
  ScopedRawReceive raw_;
};

// In bit/s.
long line_speed(const Context& ctx);

}  // namespace orn::zm
