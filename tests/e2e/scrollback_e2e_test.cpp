// The running program under tmux: the scrollback of a shell's long
// listing, and a device line (a pty pair made under link names) whose
// other end goes away and comes back under the same names.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/orn_pane.h"

namespace orn {
namespace {

namespace fs = std::filesystem;

// Row r (1-based) of a capture.
std::string row(const std::string& screen, int r) {
  size_t pos = 0;
  for (int i = 1; i < r && pos != std::string::npos; ++i) pos = screen.find('\n', pos) + 1;
  // On the last row there is no newline left, so the count becomes huge and substr stops at the
  // end of the text.
  std::string s = screen.substr(pos, screen.find('\n', pos) - pos);
  // A blank row has no non-space character: npos + 1 wraps to 0 and the result is empty.
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// Compares whole rows, so "300" does not match the echoed command "seq 1 300" the way a plain
// substring search would.
bool shows_row(const std::string& screen, const std::string& text) {
  for (int r = 1; r <= 25; ++r)
    if (row(screen, r) == text) return true;
  return false;
}

TEST(ScrollbackE2e, ShiftPgUpShowsTheListingThatScrolledOffAndEscTheLiveScreen) {
  test::Tmux t(std::string("exec ") + ORN_BINARY + " --com1 'exec:sh'");
  ASSERT_TRUE(test::leave_startup(t)) << t.capture();
  ASSERT_TRUE(t.wait_for("COM1")) << t.capture();
  t.type("seq 1 300");
  t.keys("Enter");
  ASSERT_TRUE(t.wait_until([](const std::string& s) { return shows_row(s, "300"); }))
      << t.capture();
  std::string live = t.capture();
  // Row 1 is the menu bar, which leaves 24 lines: 278 to 300 take 23 and the shell's next prompt
  // takes the last. 277 is thus the newest number to have scrolled off.
  ASSERT_FALSE(shows_row(live, "277"));

  t.keys("S-PPage");
  ASSERT_TRUE(t.wait_for("Scrollback: lines")) << t.capture();
  std::string page = t.capture();
  EXPECT_EQ(row(page, 25), "277") << "the line just above the live screen's top";
  EXPECT_FALSE(shows_row(page, "300"));
  t.keys("S-PPage");
  // A page that ends at 277 in 25 rows reaches back to 253 at most, so 250 shows only after the
  // second key has moved the view.
  ASSERT_TRUE(t.wait_until([](const std::string& s) { return shows_row(s, "250"); }))
      << t.capture();

  t.keys("Escape");
  ASSERT_TRUE(t.wait_until([&](const std::string& s) { return s == live; })) << t.capture();
}

// socat makes the pair: ORN opens `dev`, the test writes to `peer`.
class DevicePair {
 public:
  explicit DevicePair(const fs::path& dir) : dev_(dir / "dev"), peer_(dir / "peer") {}
  ~DevicePair() { stop(); }
  // Forks socat and polls until both links exist, since the child makes them some time after the
  // fork. If socat cannot be run, the wait ends after 20 seconds with false.
  bool start() {
    pid_ = ::fork();
    if (pid_ == 0) {
      // Raw mode without echo passes bytes unchanged and sends none back to their writer.
      std::string a = "pty,raw,echo=0,link=" + dev_.string();
      std::string b = "pty,raw,echo=0,link=" + peer_.string();
      ::execlp("socat", "socat", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      if (fs::exists(dev_) && fs::exists(peer_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  void stop() {
    // Makes a second stop harmless, as when the destructor follows an explicit call. It also keeps
    // -1 from kill(), which would signal every process it may.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // The temporary stream closes at the end of the statement, which flushes the text to the pty.
  void say(const std::string& text) { std::ofstream(peer_, std::ios::binary) << text; }
  const fs::path& dev() const { return dev_; }

 private:
  fs::path dev_, peer_;
  pid_t pid_ = -1;
};

// Gives the command's standard output, or an empty string if it could not be started.
std::string command_output(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

TEST(ReconnectE2e, ADeviceClosedAndMadeAgainUnderItsNameIsReopenedByItself) {
  ASSERT_EQ(std::system("command -v socat >/dev/null 2>&1"), 0) << "socat is missing";
  char tmpl[] = "/tmp/orn_e2e_back_XXXXXX";
  fs::path dir = ::mkdtemp(tmpl);
  {
    DevicePair pair(dir);
    ASSERT_TRUE(pair.start());
    test::Tmux t(std::string("exec ") + ORN_BINARY + " --com1 " + pair.dev().string() + ",9600");
    ASSERT_TRUE(test::leave_startup(t)) << t.capture();
    ASSERT_TRUE(t.wait_for("COM1 9600")) << t.capture();
    pair.say("before it went\r\n");
    ASSERT_TRUE(t.wait_for("before it went")) << t.capture();

    pair.stop();
    ASSERT_TRUE(t.wait_for("Line Closed")) << t.capture();
    // No key is sent to ORN between here and the notice, so the reopening is its own doing.
    ASSERT_TRUE(pair.start());
    ASSERT_TRUE(t.wait_for("Line Reopened")) << t.capture();
    pair.say("after it came back\r\n");
    ASSERT_TRUE(t.wait_for("after it came back")) << t.capture();
    // The second socat made a new pty, which does not inherit the old one's settings, so 9600
    // shows the speed was set again.
    EXPECT_NE(command_output("stty -F " + pair.dev().string()).find("speed 9600"),
              std::string::npos)
        << "set up again at its speed";
    ASSERT_TRUE(t.wait_for("COM1 9600")) << "the notice goes: " << t.capture();
    t.keys("M-x");
    // The menu must be open before the letter is sent, or "e" could go to the line as typed text.
    ASSERT_TRUE(t.wait_for(" Exit ")) << t.capture();
    t.keys("e");
    ASSERT_TRUE(t.wait_for("OK to End")) << "a device keeps its carrier: " << t.capture();
    t.type("y");
    EXPECT_TRUE(t.wait_dead());
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace orn
