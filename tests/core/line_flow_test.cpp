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
  EXPECT_EQ(s.machine.row_text(1).find("XOFF: 1 Keys Wait"), 32u) << s.machine.row_text(1);
  show(std::string(3500, 'y'));
  EXPECT_EQ(s.sent(), "\x13\x11") << "stopped and let go";
  show("\x11");  // the host's XON lets the typed byte go
  EXPECT_EQ(s.sent(),
            "\x13\x11"
            "a");
  EXPECT_EQ(s.machine.row_text(1).find("XOFF"), std::string::npos);
}

// The host's XOFF holds typed keys only on a device line; a line that
// paces itself (a program, a network line) takes a 13h as a stray byte.
// Held keys wait in order, row 1 says how many and how to let them go,
// and every way of letting them go (the host's XON, the user's Ctrl-Q,
// the break that programs the line anew) sends them and clears row 1.
TEST(Transmit, TheHostsXoffHoldsKeysOnlyOnADeviceLine) {
  constexpr KeyCode kA = 0x1E61, kB = 0x3062, kCtrlQ = 0x1011;
  struct Case {
    const char* name;
    bool paces_itself;
    std::string release;  // received, or "^Q", "F5" typed
    std::string sent;     // after "ab" and the release
  } cases[] = {
      {"exec: and tcp: lines ignore it", true, "", "ab"},
      {"device, host XON", false, "\x11", "ab"},
      {"device, Ctrl-Q typed", false, "^Q", "ab"},
      {"device, F5", false, "F5", "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    wire_commands(s.ctx.commands);
    s.machine.line(0).holds = c.paces_itself;
    s.open_line();
    draw_status_line(s.ctx, 1);
    auto show = [&](const std::string& bytes) {
      s.receive(bytes);
      const uint8_t* run = nullptr;
      while (size_t n = comm_peek_run(s.ctx, &run, kRingSize))
        comm_take_run(s.ctx, term_feed(s.ctx, run, n));
    };
    auto type = [&](KeyCode k) {
      s.machine.key(k);
      s.machine.poll();
      dispatch_key(s.ctx, kbd_get_key(s.ctx));
    };
    show("\x13");
    type(kA);
    type(kB);
    std::string row = s.machine.row_text(1).substr(32, 30);
    if (c.paces_itself) {
      EXPECT_EQ(s.sent(), "ab");
      EXPECT_EQ(row.find("XOFF"), std::string::npos) << row;
      continue;
    }
    EXPECT_EQ(s.sent(), "");
    EXPECT_EQ(row, "XOFF: 2 Keys Wait, ^Q Sends   ");
    if (c.release == "^Q")
      type(kCtrlQ);
    else if (c.release == "F5")
      type(keys::kF5);
    else
      show(c.release);
    EXPECT_EQ(s.sent(), c.sent);
    EXPECT_EQ(s.machine.row_text(1).substr(32, 15), "COM1 1200 8N1  ");
    type(kCtrlQ);
    EXPECT_EQ(s.sent(), c.sent + "\x11") << "not held, Ctrl-Q goes to the host";
  }
}

}  // namespace
}  // namespace orn
