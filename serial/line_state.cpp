/*
 * Asks the platform about the session's line, finding its index from the configured port base on
 * each call, and keeps the SerialState fields for row 1 and for the next reopen try. The reopen
 * functions only set those fields; acting on the times is left to their callers.
 */
#include "serial/line_state.h"

#include <string>

#include "core/context.h"
#include "platform/line.h"
#include "serial/comm.h"
#include "serial/serial_state.h"
#include "serial/uart_access.h"

namespace orn {

bool comm_line_closed(Context& ctx) {
  int index = port_index(ctx.settings.port_base);
  return ctx.serial.ring.empty() && ctx.plat.line_state(index) == Platform::LineState::kClosed;
}

bool comm_line_stalled(Context& ctx) {
  return ctx.plat.line_stalled(port_index(ctx.settings.port_base));
}

int comm_send_answer(Context& ctx, const char* s) {
  int index = port_index(ctx.settings.port_base);
  // The answer is dropped whole, before any of it is queued, so no partial report starts here; a
  // backlog of exactly kAnswerBacklog still lets it through.
  if (ctx.plat.line_stalled(index) || ctx.plat.line_backlog(index) > kAnswerBacklog) return 0;
  return comm_send_string(ctx, s);
}

bool comm_reopen_line(Context& ctx, std::string& error) {
  if (!ctx.plat.reopen_line(port_index(ctx.settings.port_base), error)) return false;
  comm_setup_line(ctx);
  return true;
}

bool comm_line_comes_back(Context& ctx) {
  return ctx.plat.line_comes_back(port_index(ctx.settings.port_base));
}

bool comm_line_outlives_program(Context& ctx) {
  return ctx.plat.line_outlives_program(port_index(ctx.settings.port_base));
}

bool comm_carrier(Context& ctx) { return uart_access::in(ctx, uart::kMsr) & uart::kMsrDcd; }

bool comm_note_line_state(Context& ctx) {
  SerialState& s = ctx.serial;
  uint8_t closed = comm_line_closed(ctx) ? 1 : 0;
  uint8_t stalled = comm_line_stalled(ctx) ? 1 : 0;
  // Both flags are compared before either is stored, so a change is reported once and the next
  // call with the same state returns false.
  if (closed == s.line_closed && stalled == s.line_stalled) return false;
  s.line_closed = closed;
  s.line_stalled = stalled;
  return true;
}

void comm_arm_reopen(Context& ctx, uint32_t at) {
  ctx.serial.reopen_armed = 1;
  ctx.serial.reopen_at = at;
}

void comm_disarm_reopen(Context& ctx) { ctx.serial.reopen_armed = 0; }

void comm_note_reopened(Context& ctx, uint32_t until) {
  ctx.serial.reopen_armed = 0;
  ctx.serial.line_reopened = 1;
  ctx.serial.reopened_until = until;
}

void comm_clear_reopened(Context& ctx) { ctx.serial.line_reopened = 0; }

}  // namespace orn
