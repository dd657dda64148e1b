// Opening a device line again by its name through the Linux host: only a
// device path may come back by itself, and the line it had (whose lock
// names the same device) is let go first, so the same name opens again.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "serial/comm_wait.h"
#include "serial/line_state.h"
#include "tests/support/linux_rig.h"

namespace orn {
namespace {

struct Pty {
  int master = -1, slave = -1;
  std::string path;
  Pty() {
    char name[64];
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&master, &slave, name, &raw, nullptr) == 0) path = name;
  }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
};

TEST(DeviceReopen, OnlyADevicePathComesBackByItself) {
  Pty pty;
  ASSERT_FALSE(pty.path.empty());
  struct Case {
    std::string spec;
    bool comes_back;
  };
  const Case cases[] = {
      {pty.path, true},
      {pty.path + ",9600,7E1", true},
      {"exec:cat", false},
      {"modem:", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    test::LinuxRig rig;
    std::string error;
    ASSERT_TRUE(rig.open(c.spec, false, error)) << error;
    EXPECT_EQ(rig.host->line_comes_back(0), c.comes_back);
  }
}

TEST(DeviceReopen, TheSameDeviceOpensAgainUnderItsNameAndItsBytesArrive) {
  Pty pty;
  ASSERT_FALSE(pty.path.empty());
  test::LinuxRig rig;
  std::string error;
  ASSERT_TRUE(rig.open(pty.path, false, error)) << error;
  ASSERT_TRUE(comm_reopen_line(*rig.ctx, error)) << error;
  ASSERT_EQ(write(pty.master, "ok", 2), 2);
  std::string got;
  uint32_t deadline = rig.deadline(10);
  while (got.size() < 2 && !rig.past(deadline)) {
    int b = comm_get_byte_until(*rig.ctx, deadline);
    if (b <= 0xFF) got += static_cast<char>(b);
  }
  EXPECT_EQ(got, "ok");
}

}  // namespace
}  // namespace orn
