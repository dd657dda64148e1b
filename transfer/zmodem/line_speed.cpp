#include "transfer/zmodem/line_speed.h"

#include "core/context.h"
#include "serial/comm.h"

namespace orn::zm {

// A line that paces itself is as fast as the ends: its speed setting (1200
// by default) would cut subpackets to 256 bytes for nothing.
long line_speed(const Context& ctx) {
  long set = baud_rate(ctx.settings.baud_index);
  constexpr long kFast = 115200;
  return set < kFast && line_paces_itself(ctx) ? kFast : set;
}

bool line_paces_itself(const Context& ctx) {
  return ctx.plat.line_paces_itself(port_index(ctx.settings.port_base));
}

}  // namespace orn::zm
