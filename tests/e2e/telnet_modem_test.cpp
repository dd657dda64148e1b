// ORN on the modem: line dials a phone directory's telnet: entry with
// ATDT and shows the host, a telnetd (tests/support/telnet_host.h) whose
// host script says what terminal and window it was given and then answers
// each line typed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/orn_pane.h"
#include "tests/support/telnet_host.h"

namespace orn {
namespace {

namespace fs = std::filesystem;

TEST(E2eModem, DialsATelnetEntryAndShowsTheHost) {
  char tmpl[] = "/tmp/orn_e2e_telnet_XXXXXX";
  fs::path dir = ::mkdtemp(tmpl);
  test::TelnetHost host(dir.string(),
                        "echo \"Welcome: TERM=$TERM SIZE=$(stty size)\"\n"
                        "while read line; do echo \"host got: $line\"; done");
  std::ofstream(dir / "phones") << "# bulletin boards\n555-0100  telnet:127.0.0.1:" << host.port()
                                << "\n";
  std::string q = test::Tmux::quote(dir.string());
  test::Tmux t("cd " + q + " && export ORN_MODEM_DIRECTORY=" + q + "/phones && exec " + ORN_BINARY +
               " --com1 modem:");
  ASSERT_TRUE(test::leave_startup(t)) << t.capture();
  ASSERT_TRUE(t.wait_for("Settings")) << t.capture();
  t.type("ATDT555-0100");
  t.keys("Enter");
  ASSERT_TRUE(host.serve());
  ASSERT_TRUE(t.wait_for("Welcome: TERM=vt220 SIZE=24 80")) << t.capture();
  EXPECT_NE(t.capture().find("CONNECT"), std::string::npos) << t.capture();
  t.type("hello");
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for("host got: hello")) << t.capture();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace orn
