// What line set-up, hang-up, break and the port switch write to the UART
// and the interrupt controller.
#include <gtest/gtest.h>

#include "serial/serial_state.h"
#include "tests/support/line_session.h"

namespace orn {
namespace {

using test::LineSession;

// Flattens the recorded writes to (register, value) pairs in the order they were made, so one
// vector comparison catches a wrong value, a wrong order and an extra or missing write.
std::vector<std::pair<int, int>> writes(Uart8250& u) {
  std::vector<std::pair<int, int>> w;
  for (auto& r : u.writes) w.emplace_back(r.reg, r.value);
  return w;
}

struct SetupCase {
  const char* name;
  uint32_t bps;
  uint16_t word, parity, stop, cts;
  int lcr, divisor, ier, mcr;
};

TEST(SetupLine, RegisterValuesFromSettings) {
  const SetupCase cases[] = {
      {"1200 8N1", 1200, 3, 0, 0, 0, 0x03, 96, 0x01, 0x09},
      {"9600 7E1", 9600, 2, 3, 0, 0, 0x1A, 12, 0x01, 0x09},
      {"300 7O2", 300, 2, 1, 1, 0, 0x0E, 384, 0x01, 0x09},
      {"19200 8N1 cts", 19200, 3, 0, 0, 1, 0x03, 6, 0x09, 0x0B},
      {"110", 110, 3, 0, 0, 0, 0x03, 1047, 0x01, 0x09},
      {"50", 50, 3, 0, 0, 0, 0x03, 2304, 0x01, 0x09},
      {"115200", 115200, 3, 0, 0, 0, 0x03, 1, 0x01, 0x09},
      // No divisor makes these: divisor 0 and the speed latch.
      {"250000", 250000, 3, 0, 0, 0, 0x03, 0, 0x01, 0x09},
      {"921600", 921600, 3, 0, 0, 0, 0x03, 0, 0x01, 0x09},
      {"1500000 7E1", 1500000, 2, 3, 0, 0, 0x1A, 0, 0x01, 0x09},
      {"4000000", 4000000, 3, 0, 0, 0, 0x03, 0, 0x01, 0x09},
      {"76800, not 115200/1", 76800, 3, 0, 0, 0, 0x03, 0, 0x01, 0x09},
  };
  for (const SetupCase& c : cases) {
    LineSession s;
    SessionSettings& st = s.ctx.settings;
    st.speed_bps = c.bps;
    st.word_length_code = c.word;
    st.parity_code = c.parity;
    st.stop_bits_code = c.stop;
    st.flow_cts = c.cts;
    Uart8250& u = *s.machine.uart(0);
    u.record_writes = true;
    s.open_line();
    std::vector<std::pair<int, int>> want = {
        {1, c.ier}, {3, 0x80}, {0, c.divisor & 0xFF}, {1, c.divisor >> 8}};
    if (c.divisor == 0)
      for (int shift = 0; shift < 32; shift += 8) want.emplace_back(7, (c.bps >> shift) & 0xFF);
    want.insert(want.end(), {{3, c.lcr}, {4, c.mcr}});
    EXPECT_EQ(writes(u), want) << c.name;
    EXPECT_EQ(s.machine.pic_mask() & 0x10, 0) << c.name << ": IRQ4 unmasked";
    EXPECT_EQ(u.format().bits_per_second, static_cast<long>(c.bps)) << c.name;
    // The register file starts at 1200 8N1: the line hears only changes.
    const std::vector<LineFormat>& told = s.machine.line(0).formats;
    EXPECT_EQ(told.empty() ? 1200 : told.back().bits_per_second, static_cast<long>(c.bps))
        << c.name;
  }
}

// A speed the device refuses leaves the line at the one it ran at, the
// settings say that one, and the user is told the device's words once.
TEST(SetupLine, ARefusedSpeedKeepsTheOldOneAndSaysWhy) {
  LineSession s;
  s.ctx.settings.speed_bps = 115200;
  s.open_line();
  s.machine.line(0).max_bps = 1000000;
  static std::vector<std::string> told;
  told.clear();
  s.ctx.commands.show_line_refused = [](Context&, long bps, const char* why) {
    told.push_back(std::to_string(bps) + ": " + why);
  };
  s.ctx.settings.speed_bps = 3000000;
  comm_setup_line(s.ctx);
  EXPECT_EQ(told, std::vector<std::string>{"3000000: Invalid argument"});
  EXPECT_EQ(s.ctx.settings.speed_bps, 115200u);
  EXPECT_EQ(s.machine.uart(0)->format().bits_per_second, 115200);
  EXPECT_EQ(s.machine.line(0).formats.back().bits_per_second, 115200);
  comm_setup_line(s.ctx);
  EXPECT_EQ(told.size(), 1u) << "the old speed is no refusal";
  s.ctx.settings.speed_bps = 921600;
  comm_setup_line(s.ctx);
  EXPECT_EQ(told.size(), 1u);
  EXPECT_EQ(s.machine.line(0).formats.back().bits_per_second, 921600);
}

// A streaming sender may run about a second of a device's bytes ahead,
// never more than on a line that paces itself: far behind, the host would
// stop reading the line and miss the peer's cancel.
TEST(SetupLine, TheBacklogMarkFollowsTheRealSpeed) {
  struct Case {
    uint32_t bps;
    bool paces_itself;
    size_t mark;
  } cases[] = {{300, false, 128},      {9600, false, 960},      {115200, false, 11520},
               {250000, false, 25000}, {1500000, false, 32768}, {1200, true, 32768}};
  for (const Case& c : cases) {
    LineSession s;
    s.machine.line(0).holds = c.paces_itself;
    s.ctx.settings.speed_bps = c.bps;
    s.open_line();
    EXPECT_EQ(s.machine.line_backlog_mark(0), c.mark) << c.bps;
  }
}

TEST(SetupLine, ClearsAnOldXoff) {
  LineSession s;
  s.open_line();
  s.ctx.serial.tx_held = 1;
  comm_setup_line(s.ctx);
  EXPECT_EQ(s.ctx.serial.tx_held, 0);
}

TEST(Hangup, DropsDtrThenRaisesIt) {
  for (int cts : {0, 1}) {
    LineSession s;
    s.ctx.settings.flow_cts = static_cast<uint16_t>(cts);
    s.open_line();
    Uart8250& u = *s.machine.uart(0);
    u.record_writes = true;
    uint32_t t0 = s.machine.tick_count();
    comm_hangup(s.ctx);
    ASSERT_FALSE(u.writes.empty());
    EXPECT_EQ(u.writes[0].reg, 4);
    // Only the DTR bit (0x01) falls: 0x0B becomes 0x0A with CTS flow, 0x09 becomes 0x08 without.
    EXPECT_EQ(u.writes[0].value, cts ? 0x0A : 0x08);
    EXPECT_EQ(s.machine.tick_count() - t0, 4u) << "a quarter second";
    EXPECT_TRUE(u.dtr());
    auto& m = s.machine.line().modem;
    ASSERT_GE(m.size(), 2u);
    // The last modem change is DTR coming back, so the drop is the entry before it.
    EXPECT_FALSE(m[m.size() - 2].dtr);
  }
}

TEST(Break, HalfASecondThenTheLineAgain) {
  LineSession s;
  s.open_line();
  Uart8250& u = *s.machine.uart(0);
  u.record_writes = true;
  uint32_t t0 = s.machine.tick_count();
  comm_send_break(s.ctx);
  EXPECT_EQ(u.writes[0].reg, 3);
  EXPECT_EQ(u.writes[0].value, 0x40);
  // At about 18.2 ticks a second, 9 ticks are close to half a second.
  EXPECT_EQ(s.machine.tick_count() - t0, 9u);
  EXPECT_FALSE(u.in_break());
  EXPECT_EQ(s.machine.line().breaks, (std::vector<bool>{true, false}));
}

TEST(PortSwitch, BothPortsStayHookedAndUnmasked) {
  LineSession s(2);
  // Read before the handler is installed, to compare with the saved vectors at the end.
  Vector bios1 = s.machine.get_vector(kVecCom1), bios2 = s.machine.get_vector(kVecCom2);
  s.open_line();
  EXPECT_EQ(s.machine.get_vector(kVecCom1).fn, &comm_interrupt);
  comm_switch_port(s.ctx, kCom2Base);
  EXPECT_EQ(s.machine.uart(0)->ier(), 0) << "old port's interrupts off";
  EXPECT_EQ(s.machine.get_vector(kVecCom2).fn, &comm_interrupt);
  comm_switch_port(s.ctx, kCom1Base);
  EXPECT_EQ(s.machine.pic_mask() & 0x18, 0) << "IRQ3 and IRQ4 both unmasked";
  EXPECT_EQ(s.ctx.serial.irq_enabled[0] + s.ctx.serial.irq_enabled[1], 2);
  // Coming back to COM1 must not save the vector again, or comm_interrupt would replace the
  // original here.
  EXPECT_EQ(s.ctx.serial.saved_vectors[0], bios1);
  EXPECT_EQ(s.ctx.serial.saved_vectors[1], bios2);
  // COM2 data goes nowhere while COM1 is current: its interrupts are off.
  s.machine.line_in("2", 0, 1);
  s.machine.poll();
  EXPECT_EQ(s.ctx.serial.ring.count(), 0);
}

}  // namespace
}  // namespace orn
