#include "transfer/zmodem/znulls.h"

#include <cstdlib>
#include <string>

#include "core/context.h"
#include "transfer/transfer_state.h"

namespace orn::zm {

int read_znulls(Context& ctx) {
  std::string v = ctx.plat.getenv("ZNULLS");
  if (!v.empty()) {
    long n = std::strtol(v.c_str(), nullptr, 10);
    // A NUL run longer than a subpacket only slows the line.
    ctx.transfer.znulls = n < 0 ? 0 : n > 1024 ? 1024 : static_cast<int>(n);
  }
  return ctx.transfer.znulls;
}

}  // namespace orn::zm
