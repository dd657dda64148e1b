#include "terminal/zmodem_detect.h"

#include "core/context.h"
#include "serial/comm.h"
#include "serial/comm_wait.h"
#include "serial/serial_state.h"

namespace orn {

namespace {

// ZHEX and the type ZRQINIT in hex.
constexpr char kAfterZdle[] = "B00";
// A sender's header comes in one piece; a lone CAN from a host must not
// hold the terminal long.
constexpr uint32_t kByteTicks = 9;

}  // namespace

void zmodem_look_after_can(Context& ctx) {
  // Nobody to start the receive, or a start not yet taken: the bytes stay.
  if (!ctx.commands.zmodem_start_seen || ctx.zmodem_start_waiting) return;
  if (!ctx.settings.zmodem_autostart || ctx.script_active) return;
  // The bytes are looked at in the ring, not taken: unless they are the
  // header, the terminal reads them as usual.
  const size_t want = sizeof kAfterZdle - 1;
  for (uint32_t tick = 0;; ++tick) {
    const uint8_t* run = nullptr;
    size_t n = comm_peek_run(ctx, &run, want);
    for (size_t i = 0; i < n; ++i)
      if (run[i] != static_cast<uint8_t>(kAfterZdle[i])) return;
    if (n == want) {
      comm_take_run(ctx, want);
      ctx.commands.zmodem_start_seen(ctx);
      return;
    }
    if (tick == kByteTicks || static_cast<size_t>(ctx.serial.ring.count()) > n) return;
    comm_sleep(ctx, 1, false);
  }
}

}  // namespace orn
