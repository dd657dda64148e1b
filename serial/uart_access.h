// The current port's registers, for serial/'s own files: the only place
// above the platform that reads or writes a UART register.
#pragma once

#include <cstdint>

#include "config/settings.h"
#include "core/context.h"
#include "platform/platform.h"
#include "platform/uart_regs.h"

namespace orn::uart_access {

constexpr int kTxPolls = 64000;
constexpr int kXoffPolls = 65000;

inline uint16_t base(const Context& ctx) { return ctx.settings.port_base; }
inline void out(Context& ctx, uint16_t reg, uint8_t v) {
  ctx.plat.io_out(static_cast<uint16_t>(base(ctx) + reg), v);
}
inline uint8_t in(Context& ctx, uint16_t reg) {
  return ctx.plat.io_in(static_cast<uint16_t>(base(ctx) + reg));
}

// Bounded in polls of the status register, as on the hardware.
inline bool wait_transmitter(Context& ctx, int polls) {
  for (int i = 0; i < polls; ++i)
    if (in(ctx, uart::kLsr) & uart::kLsrThrEmpty) return true;
  return false;
}

}  // namespace orn::uart_access
