// A fresh machine and context, set up as start-up leaves them: display
// detected, start values given, buffers allocated, the line handed over.
#pragma once

#include <string>

#include "core/context.h"
#include "platform/test_machine.h"
#include "serial/comm.h"
#include "terminal/terminal.h"
#include "ui/screen.h"

namespace orn::test {

struct Session {
  explicit Session(int com_ports = 1, int printers = 0, bool mono = false)
      : machine(com_ports, printers, mono), ctx(machine) {
    detect_display(ctx);
    reset_settings(ctx.settings);
    term_init(ctx);
    ctx.allocate_buffers();
    ctx.settings.port_base = kCom1Base;
    comm_save_vector(ctx);
    if (com_ports >= 2) {
      ctx.settings.port_base = kCom2Base;
      comm_save_vector(ctx);
      ctx.settings.port_base = kCom1Base;
    }
    set_cursor(ctx, 1, 1);
  }
  // Installs the handler and programs COM1, as the first configuration does.
  void open_line() { comm_switch_port(ctx, kCom1Base); }
  // Delivers scripted bytes into the ring now.
  void receive(const std::string& bytes) {
    machine.line_in(bytes);
    machine.poll();
  }
  std::string sent() { return machine.line_out(); }

  TestMachine machine;
  Context ctx;
};

}  // namespace orn::test
