/*
 * Runs two timers kept in the serial state, one for the next try at a closed line and one for the
 * end of the notice. Idle passes through watch_line_return arm, check and clear them. The main
 * loop bounds its wait by the earlier one, which line_return_deadline picks.
 */
#include "core/line_return.h"

#include <string>

#include "core/closed_line.h"
#include "core/context.h"
#include "platform/ticks.h"
#include "serial/line_state.h"
#include "serial/serial_state.h"
#include "ui/status_line.h"

namespace orn {

namespace {

constexpr uint32_t kTryEvery = ticks_from_seconds(1);
constexpr uint32_t kNoticeTicks = ticks_from_seconds(5);

bool waits_to_return(Context& ctx) {
  return ctx.serial.line_closed && ctx.settings.reconnect && comm_line_comes_back(ctx);
}

void try_again(Context& ctx, uint32_t now) {
  std::string error;  // it is not back yet: nothing to say
  if (!comm_reopen_line(ctx, error)) {
    comm_arm_reopen(ctx, deadline_after(now, kTryEvery));
    return;
  }
  comm_note_reopened(ctx, deadline_after(now, kNoticeTicks));
  watch_line(ctx);
}

}  // namespace

void watch_line_return(Context& ctx) {
  const SerialState& s = ctx.serial;
  uint32_t now = ctx.plat.tick_count();
  if (s.line_reopened && (s.line_closed || deadline_passed(now, s.reopened_until))) {
    comm_clear_reopened(ctx);
    draw_line_state(ctx);
  }
  if (!waits_to_return(ctx)) {
    comm_disarm_reopen(ctx);
    return;
  }
  // The pass that first finds the line closed only sets the time; the try comes a second later.
  if (!s.reopen_armed) {
    comm_arm_reopen(ctx, deadline_after(now, kTryEvery));
    return;
  }
  if (deadline_passed(now, s.reopen_at)) try_again(ctx, now);
}

uint32_t line_return_deadline(const Context& ctx) {
  const SerialState& s = ctx.serial;
  uint32_t deadline = s.reopen_armed ? s.reopen_at : kForever;
  // kForever is tested apart because it means no deadline; otherwise the earlier tick wins.
  if (s.line_reopened && (deadline == kForever || deadline_passed(deadline, s.reopened_until)))
    deadline = s.reopened_until;
  return deadline;
}

}  // namespace orn
