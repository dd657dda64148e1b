// Replies are formatted into a fixed buffer and sent as one string, so a
// transmit hold by the host's XOFF queues them like typed keys.
#include "terminal/reports.h"

#include <cstdio>

#include "core/context.h"
#include "serial/line_state.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"

namespace orn {

namespace {

void reply(Context& ctx, const char* body) {
  char out[255];
  std::snprintf(out, sizeof out, "%s%s", ctx.parser.csi_prefix, body);
  comm_send_answer(ctx, out);
}

}  // namespace

void report_primary_da(Context& ctx) {
  reply(ctx, ctx.settings.terminal_level == 200 ? "?62;2;6;9c" : "?1;2c");
}

void report_secondary_da(Context& ctx) { reply(ctx, ">1;10;0c"); }

void report_status(Context& ctx, int pn) {
  if (pn == 5) {
    reply(ctx, "0n");
  } else if (pn == 6) {
    int line, col;
    get_cursor(ctx, line, col);
    report_cursor_position(ctx, line, col);
  }
}

void report_cursor_position(Context& ctx, int line, int column) {
  char body[16];
  std::snprintf(body, sizeof body, "%d;%dR", line, column);
  reply(ctx, body);
}

void report_private_status(Context& ctx, int pn) {
  if (pn == 15) {
    if (ctx.printer_count == 0)
      reply(ctx, "?13n");
    else
      reply(ctx, ctx.plat.printer_ready() ? "?10n" : "?11n");
  } else if (pn == 26) {
    reply(ctx, "?27;1n");
  }
}

void report_vt52_identify(Context& ctx) { comm_send_answer(ctx, "\x1b/Z"); }

}  // namespace orn
