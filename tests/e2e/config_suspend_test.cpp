// Configuration files and Suspend through the real program inside tmux:
// Make Config File writes a file that a later start reads back, and
// Suspend keeps the session's screen for the next start, which Exit then
// removes.  Each test runs in its own scratch directory.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/support/orn_pane.h"

namespace orn {
namespace {

namespace fs = std::filesystem;

struct E2eConfig : ::testing::Test {
  void SetUp() override {
    // make test installs tmux; a machine without it fails here, never skips.
    ASSERT_EQ(std::system("command -v tmux >/dev/null 2>&1"), 0) << "tmux is missing";
    char tmpl[] = "/tmp/orn_e2e_cfg_XXXXXX";
    dir = ::mkdtemp(tmpl);
  }
  void TearDown() override {
    stop_socat();
    if (!dir.empty()) fs::remove_all(dir);
  }
  std::string orn(const std::string& args) {
    return "cd " + test::Tmux::quote(dir.string()) + " && exec " + ORN_BINARY + " " + args;
  }
  std::string read(const std::string& name) {
    std::ifstream f(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  static std::string row(const std::string& screen, int r) {
    size_t pos = 0;
    for (int i = 1; i < r && pos != std::string::npos; ++i) pos = screen.find('\n', pos) + 1;
    return screen.substr(pos, screen.find('\n', pos) - pos);
  }
  // A pty pair: ORN opens one end, the test writes to the other.  False
  // when its two links never appeared.
  bool start_socat() {
    socat = ::fork();
    if (socat == 0) {
      std::string a = "pty,raw,echo=0,link=" + (dir / "a").string();
      std::string b = "pty,raw,echo=0,link=" + (dir / "b").string();
      ::execlp("socat", "socat", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      if (fs::exists(dir / "a") && fs::exists(dir / "b")) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  void stop_socat() {
    if (socat <= 0) return;
    ::kill(socat, SIGTERM);
    ::waitpid(socat, nullptr, 0);
    socat = -1;
  }
  void host_says(const std::string& text) { std::ofstream(dir / "b", std::ios::binary) << text; }

  fs::path dir;
  pid_t socat = -1;
};

TEST_F(E2eConfig, MakeConfigFileThenStartFromIt) {
  {
    test::Tmux t(orn("--com1 exec:/bin/cat"));
    ASSERT_TRUE(test::leave_startup(t)) << t.capture();
    ASSERT_TRUE(t.wait_for("ORN:")) << t.capture();  // no file yet: no label
    t.keys("M-s");
    ASSERT_TRUE(t.wait_for("Make Config File")) << t.capture();
    t.keys("m");
    ASSERT_TRUE(t.wait_for("Save Configuration To:")) << t.capture();
    t.type("lab");
    t.keys("Enter");
    t.type("LabHost");
    t.keys("Enter");
    t.keys("Tab");
    t.type("ATZ");
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("Phone Numbers")) << t.capture();
    t.type("555-0100");
    t.keys("Enter");
    t.keys("Enter");  // an empty second number ends the list
    ASSERT_TRUE(t.wait_for("Save changes on disk")) << t.capture();
    t.type("y");
    ASSERT_TRUE(t.wait_for("ORN: LabHost")) << t.capture();
    ASSERT_TRUE(test::exit_orn(t)) << t.capture();
  }
  // The name keeps its case: "lab" is saved as lab.VT.
  EXPECT_FALSE(std::filesystem::exists(dir / "LAB.VT"));
  std::string text = read("lab.VT");
  EXPECT_NE(text.find("name=LabHost\nphone=555-0100\n"), std::string::npos) << text;
  EXPECT_NE(text.find("init=ATZ\n"), std::string::npos) << text;
  EXPECT_NE(text.find("status=on\n"), std::string::npos) << text;

  // The file, edited by hand, gives the next start its colour and label;
  // named in capitals, the one file of another case is found.  Without
  // its number the start does not dial (cat is no modem).
  text.replace(text.find("phone=555-0100\n"), 15, "");
  std::ofstream(dir / "lab.VT", std::ios::binary) << text << "color=green\n";
  test::Tmux t(orn("--com1 exec:/bin/cat LAB"));
  ASSERT_TRUE(test::leave_startup(t)) << t.capture();
  ASSERT_TRUE(t.wait_for("ORN: LabHost")) << t.capture();
  std::string shown = t.capture();
  EXPECT_EQ(row(shown, 1).substr(0, 31), " \xE2\x96\xA0    File   Settings   Modem") << shown;
  t.type("abc");
  ASSERT_TRUE(t.wait_for("abc")) << t.capture();
  std::string coloured = t.capture_escapes();
  size_t abc = coloured.find("abc");
  ASSERT_NE(abc, std::string::npos) << coloured;
  EXPECT_NE(coloured.substr(abc < 16 ? 0 : abc - 16, 16).find("\x1b[32m"), std::string::npos)
      << "typed text is green: " << coloured;
}

TEST_F(E2eConfig, SuspendKeepsTheScreenForTheNextStartAndExitRemovesIt) {
  std::ofstream(dir / "HOST.VT") << "name=Host\nstatus=on\n";
  ASSERT_TRUE(start_socat()) << "socat made no pty pair";
  std::string screen_before;
  std::string cursor_before;
  {
    test::Tmux t(orn("--com1 " + (dir / "a").string() + " host"));
    ASSERT_TRUE(test::leave_startup(t)) << t.capture();
    ASSERT_TRUE(t.wait_for("ORN: Host")) << t.capture();
    host_says("first line from the host\r\nsecond\r\n   third, cursor after it");
    ASSERT_TRUE(t.wait_for("cursor after it")) << t.capture();
    screen_before = t.capture();
    cursor_before = t.cursor();
    t.keys("M-x");
    t.keys("s");
    ASSERT_TRUE(t.wait_dead()) << t.capture();
  }
  ASSERT_TRUE(fs::exists(dir / "HOST.SCR"));
  EXPECT_EQ(fs::file_size(dir / "HOST.SCR"), 3846u);
  stop_socat();
  ASSERT_TRUE(start_socat()) << "socat made no pty pair";
  {
    test::Tmux t(orn("--com1 " + (dir / "a").string() + " host"));
    ASSERT_TRUE(test::leave_startup(t)) << t.capture();
    ASSERT_TRUE(t.wait_for("cursor after it")) << t.capture();
    EXPECT_EQ(t.capture(), screen_before);
    EXPECT_EQ(t.cursor(), cursor_before);
    ASSERT_TRUE(test::exit_orn(t)) << t.capture();
  }
  EXPECT_FALSE(fs::exists(dir / "HOST.SCR")) << "Exit removes the screen file";
}

}  // namespace
}  // namespace orn
