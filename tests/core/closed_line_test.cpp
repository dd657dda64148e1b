// A line that closes under the session: everything sent before the close
// is shown first, then row 1 says so, typing beeps and goes nowhere, Enter
// offers to reopen it; a hang-up on a program or connection closes it; a
// configured line that cannot be opened leaves the port closed.
#include <gtest/gtest.h>

#include <cstring>

#include "config/config_load.h"
#include "core/program.h"
#include "serial/serial_state.h"
#include "tests/config/scratch.h"
#include "tests/support/fixture.h"
#include "ui/status_line.h"

namespace orn {
namespace {

constexpr int kStateCol = 33;

std::string line_state_field(TestMachine& m) { return m.row_text(1).substr(kStateCol - 1, 15); }
// With no state to show, the field shows the port, speed and format.
constexpr char kNoState[] = "COM1 1200 8N1  ";

struct ClosedSession : test::Session {
  ClosedSession() {
    open_line();
    draw_status_line(ctx, 1);
  }
  // Runs the main loop until the script has run out.
  void run() { main_loop(ctx); }
};

void count_taken(void* arg, const uint8_t*, size_t n) { *static_cast<size_t*>(arg) += n; }

TEST(ClosedLine, ShownAfterTheLastBytesThenTypingBeepsAndEnterReopens) {
  ClosedSession s;
  // More than the ring holds, so the close is known while bytes still wait.
  const std::string flood(9000, 'x');
  s.machine.line().holds = true;  // a program on a pty, or a socket
  s.machine.line_in(flood);
  s.machine.line_close();
  size_t taken = 0, taken_when_shown = 0;
  comm_add_tap(s.ctx, RxTap{&count_taken, &taken});
  s.machine.on_wait = [&] {
    if (!taken_when_shown && line_state_field(s.machine) == "Line Closed    ")
      taken_when_shown = taken;
  };
  s.machine.key('a', 1100);
  s.machine.key(keys::kEnter, 1110);
  s.machine.key(0x1579, 1120);  // y: reopen
  s.machine.key('b', 1130);
  s.run();
  EXPECT_EQ(taken_when_shown, flood.size()) << "the close was shown before the last byte";
  EXPECT_EQ(s.machine.reopens, 1);
  EXPECT_EQ(s.sent(), "b") << "the key typed while closed went nowhere";
  EXPECT_EQ(s.machine.beeps, 1);
  EXPECT_EQ(line_state_field(s.machine), kNoState);
  EXPECT_FALSE(s.ctx.serial.line_closed);
}

TEST(ClosedLine, RowOneSaysSoAndEnterCanBeDeclined) {
  ClosedSession s;
  s.machine.line_close();
  s.machine.key(keys::kEnter, 1100);
  s.machine.key(0x316E, 1110);  // n
  // Alt-L twice: the whole row comes back with the state and the lock keys.
  s.ctx.numlock_state = 1;
  s.machine.key(keys::kAltL, 1120);
  s.machine.key(keys::kAltL, 1130);
  s.run();
  EXPECT_EQ(s.machine.reopens, 0);
  EXPECT_EQ(s.sent(), "");
  EXPECT_EQ(line_state_field(s.machine), "Line Closed    ");
  EXPECT_EQ(s.machine.char_at(1, 65), 'N');
}

// A line that takes nothing of what is queued for it is shown as stalled
// until it moves again; a close says more and wins the field.
TEST(ClosedLine, AStalledLineIsShownUntilItMovesAgain) {
  ClosedSession s;
  std::string during, after;
  s.machine.on_wait = [&] {
    uint32_t t = s.machine.tick_count();
    s.machine.stalled[0] = (t >= 1100 && t < 1200) || t >= 1300;
    if (t >= 1150 && t < 1200 && during.empty()) during = line_state_field(s.machine);
    if (t >= 1250 && t < 1300 && after.empty()) after = line_state_field(s.machine);
  };
  for (uint32_t at : {1100u, 1150u, 1200u, 1250u, 1300u, 1350u}) s.machine.line_in("x", at);
  s.machine.line_close(1400);
  s.run();
  EXPECT_EQ(during, "Line Stalled   ");
  EXPECT_EQ(after, kNoState);
  EXPECT_EQ(line_state_field(s.machine), "Line Closed    ");
}

// Dropping DTR ends a program or closes a connection, as a hang-up does;
// a device's line stays open.
TEST(ClosedLine, HangupClosesAProgramOrConnectionButNotADevice) {
  for (bool closes : {true, false}) {
    SCOPED_TRACE(closes ? "exec: or tcp:" : "device");
    ClosedSession s;
    s.machine.line().hangup_closes = closes;
    comm_hangup(s.ctx);
    s.run();
    EXPECT_EQ(s.ctx.serial.line_closed, closes);
    EXPECT_EQ(line_state_field(s.machine), closes ? "Line Closed    " : kNoState);
  }
}

using UnopenableLine = test::ScratchDir;

TEST_F(UnopenableLine, LeavesThePortClosedNeverOnAnotherLine) {
  ClosedSession s;
  write("HOST.VT", "line=/dev/ttyNOPE\n");
  s.machine.unopenable = "/dev/ttyNOPE";
  std::strcpy(s.ctx.config_path, "HOST.VT");
  s.machine.key(keys::kEsc, 1100);  // leaves the message box
  load_configuration(s.ctx, 0);
  s.machine.key('x', 1200);
  s.run();
  EXPECT_TRUE(s.ctx.serial.line_closed);
  EXPECT_EQ(line_state_field(s.machine), "Line Closed    ");
  EXPECT_EQ(s.sent(), "") << "typing reached a line";
  EXPECT_GE(s.machine.beeps, 2);  // the message box, then the typed key
}

}  // namespace
}  // namespace orn
