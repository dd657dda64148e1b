// A device line runs at any rate it is given, those without a B-constant
// included, as the kernel reads it back (TCGETS2), and gives the device
// its own rate back when it closes.  One end of a pty pair stands in for
// the device: the kernel keeps any rate on it.
#include <asm/termbits.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/linux/lines.h"

namespace orn::linuxhost {
namespace {

struct PtyPair {
  PtyPair() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    path = ptsname(master);
    // Held open so the pty keeps its settings between the line's opens.
    held = open(path.c_str(), O_RDWR | O_NOCTTY);
  }
  ~PtyPair() {
    if (held >= 0) close(held);
    if (master >= 0) close(master);
  }
  struct termios2 now() const {
    struct termios2 t {};
    ioctl(held, TCGETS2, &t);
    return t;
  }
  void set(speed_t bps) const {
    struct termios2 t = now();
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER;
    t.c_ispeed = t.c_ospeed = bps;
    ioctl(held, TCSETS2, &t);
  }
  int master = -1, held = -1;
  std::string path;
};

TEST(DeviceSpeed, AnyRateHoldsAsTheKernelReadsIt) {
  struct Case {
    speed_t bps;
    bool has_constant;  // the kernel names it by a B-constant
  } cases[] = {{921600, true}, {1500000, true}, {250000, false}, {4000000, true},
               {76800, false}, {50, true},      {600, true},     {110, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bps);
    PtyPair p;
    ASSERT_GE(p.held, 0);
    std::string error;
    auto line = open_device_line(p.path + "," + std::to_string(c.bps), error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(p.now().c_ospeed, c.bps);
    EXPECT_EQ(p.now().c_ispeed, c.bps);
    EXPECT_EQ((p.now().c_cflag & CBAUD) == BOTHER, !c.has_constant);
    // The registers' later change of speed and format, in one step.
    EXPECT_EQ(line->set_format(LineFormat{c.bps == 250000 ? 1000000 : 250000, 7, 'E', 2}), "");
    EXPECT_EQ(p.now().c_ospeed, c.bps == 250000 ? 1000000u : 250000u);
    // A pty keeps 8 bits without parity whatever it is told; the stop bits
    // show that the format went in the same call.
    EXPECT_EQ(p.now().c_cflag & CSTOPB, static_cast<tcflag_t>(CSTOPB));
  }
}

// A device that went away (here the pty's other end) refuses nothing: the
// line's end says what happened, not a message about its speed.
TEST(DeviceSpeed, ALineThatWentAwayRefusesNothing) {
  PtyPair p;
  ASSERT_GE(p.held, 0);
  std::string error;
  auto line = open_device_line(p.path + ",9600", error);
  ASSERT_TRUE(line) << error;
  close(p.held);
  p.held = -1;
  close(p.master);
  p.master = -1;
  uint8_t buf[16];
  while (line->read_some(buf, sizeof buf) > 0) {
  }
  EXPECT_EQ(line->set_format(LineFormat{115200, 8, 'N', 1}), "");
}

// A rate set by another program before ORN, even one no B-constant names,
// is the device's again once ORN lets it go.
TEST(DeviceSpeed, TheDevicesOwnRateComesBackAtClose) {
  PtyPair p;
  ASSERT_GE(p.held, 0);
  p.set(1234567);
  std::string error;
  auto line = open_device_line(p.path + ",9600", error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(p.now().c_ospeed, 9600u);
  line.reset();
  EXPECT_EQ(p.now().c_ospeed, 1234567u);
}

}  // namespace
}  // namespace orn::linuxhost
