// A fresh machine and context, set up as start-up leaves them: display
// detected, start values given, buffers allocated, the line handed over.
#pragma once

#include "terminal/terminal.h"
#include "tests/support/line_session.h"
#include "ui/screen.h"

namespace orn::test {

struct Session : LineSession {
  explicit Session(int com_ports = 1, int printers = 0, bool mono = false)
      : LineSession(com_ports, printers, mono) {
    detect_display(ctx);
    reset_settings(ctx.settings);  // start values after the display, as start-up gives them
    ctx.settings.port_base = kCom1Base;
    term_init(ctx);
    set_cursor(ctx, 1, 1);
  }
};

}  // namespace orn::test
