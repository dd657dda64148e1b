// A device line that goes away and comes back under its name is opened
// again by itself, about once a second and without a key: it is programmed
// again, row 1 says so for a while, and what it sends next is shown.
// Lines that are not devices, or reconnect=off, keep asking first.
#include <gtest/gtest.h>

#include <string>

#include "core/program.h"
#include "serial/serial_state.h"
#include "tests/support/fixture.h"
#include "ui/status_line.h"

namespace orn {
namespace {

constexpr char kDevice[] = "/dev/serial/by-id/usb-board-if00";

std::string line_state_field(TestMachine& m) { return m.row_text(1).substr(32, 15); }

struct DeviceSession : test::Session {
  DeviceSession() {
    machine.line_specs[0] = kDevice;
    machine.comes_back[0] = true;
    open_line();
    draw_status_line(ctx, 1);
  }
  // The device is gone from tick `from` until tick `back`.
  void gone(uint32_t from, uint32_t back) {
    machine.line_close(from);
    machine.unopenable = kDevice;
    back_at = back;
  }
  uint32_t back_at = 0;
};

TEST(LineReturn, ADeviceThatComesBackIsOpenedAgainByItselfAndItsBytesAreShown) {
  DeviceSession s;
  s.ctx.settings.status_line_on = 1;
  s.gone(1100, 1200);
  s.machine.line_in("back again", 1300);
  uint32_t back = 0, reopened_at = 0;
  std::string field_when_back;
  s.machine.on_wait = [&] {
    uint32_t now = s.machine.tick_count();
    if (!back && now >= s.back_at) {
      s.machine.unopenable.clear();
      back = now;
    }
    if (!reopened_at && s.machine.reopens) {
      reopened_at = now;
      field_when_back = line_state_field(s.machine);
    }
  };
  main_loop(s.ctx);
  EXPECT_EQ(s.machine.reopens, 1);
  ASSERT_GT(reopened_at, 0u);
  EXPECT_LE(reopened_at - back, 19u) << "tried again about once a second";
  // About 100 ticks gone: five to seven tries, never a busy loop.
  EXPECT_GE(s.machine.reopen_tries, 5);
  EXPECT_LE(s.machine.reopen_tries, 7);
  EXPECT_EQ(field_when_back, "Line Reopened  ");
  EXPECT_EQ(line_state_field(s.machine), "COM1 1200 8N1  ") << "the notice goes after a while";
  EXPECT_FALSE(s.ctx.serial.line_closed);
  EXPECT_EQ(s.machine.row_text(2).substr(0, 10), "back again");
  EXPECT_EQ(s.machine.beeps, 0);
}

// Tries go on while the device stays away, and a key still gets the
// closed line's answer (a beep) meanwhile.
TEST(LineReturn, ADeviceThatStaysAwayIsTriedOnceASecond) {
  DeviceSession s;
  s.gone(1100, kForever);
  s.machine.key('a', 1100 + 5 * 18);
  s.machine.on_wait = [&] {
    if (s.machine.tick_count() >= 1100 + 10 * 18) s.ctx.exit_requested = 1;
  };
  main_loop(s.ctx);
  EXPECT_EQ(s.machine.reopens, 0);
  EXPECT_GE(s.machine.reopen_tries, 9);
  EXPECT_LE(s.machine.reopen_tries, 11);
  EXPECT_LT(s.machine.waits, 40) << "the loop waited between tries";
  EXPECT_EQ(s.machine.beeps, 1);
  EXPECT_TRUE(s.ctx.serial.line_closed);
  EXPECT_EQ(s.sent(), "");
}

TEST(LineReturn, OtherLinesAndReconnectOffKeepTheQuestion) {
  struct Case {
    const char* what;
    bool comes_back;
    uint8_t reconnect;
  };
  const Case cases[] = {
      {"a program, a connection or a modem", false, 1},
      {"a device with reconnect=off", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceSession s;
    s.machine.comes_back[0] = c.comes_back;
    s.ctx.settings.reconnect = c.reconnect;
    s.ctx.settings.status_line_on = 1;
    s.machine.line_close(1100);
    s.machine.key(keys::kEnter, 1100 + 10 * 18);
    s.machine.key(0x316E, 1100 + 10 * 18 + 1);  // n: not now
    main_loop(s.ctx);
    EXPECT_EQ(s.machine.reopen_tries, 0);
    EXPECT_EQ(line_state_field(s.machine), "Line Closed    ");
  }
}

}  // namespace
}  // namespace orn
