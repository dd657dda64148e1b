#include "terminal/zmodem_detect.h"

#include "core/context.h"
#include "platform/ticks.h"
#include "terminal/screen.h"
#include "terminal/terminal_state.h"

namespace orn {

namespace {

// ZHEX and the type ZRQINIT in hex.
constexpr uint8_t kAfterZdle[] = {'B', '0', '0'};
constexpr size_t kHeaderLength = sizeof kAfterZdle;
// A sender's header comes in one piece; a lone CAN from a host must not
// hold back the bytes behind it for long.
constexpr uint32_t kByteTicks = 9;

}  // namespace

void zmodem_arm(Context& ctx) {
  ZmodemWatch& z = ctx.parser.zmodem;
  z = ZmodemWatch{};
  if (!ctx.commands.zmodem_start_seen || ctx.zmodem_start_waiting) return;
  if (!ctx.settings.zmodem_autostart) return;
  z.armed = 1;
}

size_t zmodem_match(Context& ctx, const uint8_t* run, size_t n, uint32_t now, bool& started) {
  ZmodemWatch& z = ctx.parser.zmodem;
  started = false;
  size_t k = 0;
  while (k < n && z.matched + k < kHeaderLength && run[k] == kAfterZdle[z.matched + k]) ++k;
  if (z.matched + k == kHeaderLength) {
    z = ZmodemWatch{};
    started = true;
    ctx.commands.zmodem_start_seen(ctx);
    return k;
  }
  if (k == n) {
    z.matched = static_cast<uint8_t>(z.matched + k);
    z.deadline = deadline_after(now, kByteTicks);
    return n;
  }
  zmodem_give_up(ctx);
  return 0;
}

void zmodem_give_up(Context& ctx) {
  size_t held = ctx.parser.zmodem.matched;
  ctx.parser.zmodem = ZmodemWatch{};
  for (size_t done = 0; done < held;) done += put_text(ctx, kAfterZdle + done, held - done);
}

bool zmodem_holding(const Context& ctx, uint32_t& deadline) {
  deadline = ctx.parser.zmodem.deadline;
  return ctx.parser.zmodem.matched != 0;
}

}  // namespace orn
