// The line's flow control as the whole program shows it: keys that wait
// behind the host's XOFF on row 1, through the main loop's dispatch.
#include <gtest/gtest.h>

#include <string>

#include "core/program.h"
#include "serial/serial_state.h"
#include "terminal/terminal.h"
#include "tests/support/fixture.h"
#include "tests/support/show_ring.h"
#include "ui/status_line.h"

namespace orn {
namespace {

using test::Session;

// A host that prints an XOFF of its own and then floods: ORN's XOFF stops
// it at a full ring, and its XON must let it go again, or neither side
// ever speaks again.
TEST(Transmit, AHostsXoffNeverKeepsOursFromLettingItGo) {
  Session s;
  wire_commands(s.ctx.commands);
  s.open_line();
  s.ctx.settings.status_line_on = 1;
  auto show = [&](const std::string& bytes) {
    s.receive(bytes);
    while (s.ctx.serial.ring.count() > 0 || !s.machine.kbd_buffer_empty()) {
      s.machine.poll();
      if (s.ctx.serial.ring.count() > 0) test::show_one_run(s.ctx);
    }
  };
  show("start\x13");
  s.machine.key(0x1E61);  // a typed 'a' waits behind the host's XOFF
  s.machine.poll();
  dispatch_key(s.ctx, kbd_get_key(s.ctx));
  EXPECT_EQ(s.machine.row_text(1).find(kKeysHeldText), 32u) << s.machine.row_text(1);
  show(std::string(3500, 'y'));
  EXPECT_EQ(s.sent(), "\x13\x11") << "stopped and let go";
  show("\x11");  // the host's XON lets the typed byte go
  EXPECT_EQ(s.sent(),
            "\x13\x11"
            "a");
  EXPECT_EQ(s.machine.row_text(1).find(kKeysHeldText), std::string::npos);
}

}  // namespace
}  // namespace orn
