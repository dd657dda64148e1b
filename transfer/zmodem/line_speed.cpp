#include "transfer/zmodem/line_speed.h"

#include "core/context.h"
#include "serial/comm.h"

namespace orn::zm {

long line_speed(const Context& ctx) { return baud_rate(ctx.settings.baud_index); }

}  // namespace orn::zm
