// A fresh machine and context as start-up leaves the line: buffers
// allocated, the ports' vectors saved.  Nothing of the screen, so the
// serial room's tests need nothing above it.
#pragma once

#include <string>

#include "core/context.h"
#include "platform/test_machine.h"
#include "serial/comm.h"

namespace orn::test {

struct LineSession {
  explicit LineSession(int com_ports = 1, int printers = 0, bool mono = false)
      : machine(com_ports, printers, mono), ctx(machine) {
    ctx.allocate_buffers();
    ctx.settings.port_base = kCom1Base;
    comm_save_vector(ctx);
    if (com_ports >= 2) {
      ctx.settings.port_base = kCom2Base;
      comm_save_vector(ctx);
      ctx.settings.port_base = kCom1Base;
    }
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
