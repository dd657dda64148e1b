#include "transfer/zmodem/line_speed.h"

#include "core/context.h"
#include "serial/comm.h"

namespace orn::zm {

// A line that paces itself (a pty, TCP, a program) is as fast as its ends:
// its speed setting (1200 by default) would cut subpackets to 256 bytes for
// nothing.
long line_speed(const Context& ctx) {
  long set = ctx.settings.speed_bps;
  constexpr long kFast = 115200;
  bool paces_itself = comm_line_lossless(ctx);
  return set < kFast && paces_itself ? kFast : set;
}

}  // namespace orn::zm
