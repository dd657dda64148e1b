// Signals sent to the real program inside tmux: whatever ends it gives the
// terminal back and removes its lock file; a stop gives the shell its
// terminal and `fg` brings the program back live.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/orn_pane.h"

namespace orn {
namespace {

namespace fs = std::filesystem;

using test::ScratchDir;

bool wait_for_query(test::Tmux& t, const std::string& format, const std::string& value,
                    int seconds = 30) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (t.query(format) == value) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::string lock_file_of(const std::string& device) {
  char real[4096];
  std::string name = ::realpath(device.c_str(), real) ? real : device;
  name = name.substr(5);  // past "/dev/"
  for (char& c : name)
    if (c == '/') c = '_';
  for (const char* dir : {"/run/lock", "/var/lock"})
    if (::access(dir, W_OK) == 0) return std::string(dir) + "/LCK.." + name;
  return "";
}

TEST(Signals, EveryEndingSignalGivesTheTerminalBackAndRemovesTheLock) {
  const int signals[] = {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGRTMIN + 3, SIGTERM};
  for (int sig : signals) {
    SCOPED_TRACE("signal " + std::to_string(sig));
    ScratchDir dir;
    // A pseudo-terminal stands for a serial device: it gets a lock file.
    int master = -1, slave = -1;
    char device[128];
    ASSERT_EQ(::openpty(&master, &slave, device, nullptr, nullptr), 0);
    std::string lock = lock_file_of(device);
    ASSERT_FALSE(lock.empty()) << "no lock directory";
    std::string script = "cd " + test::Tmux::quote(dir.path.string()) + "; before=$(stty -g); " +
                         ORN_BINARY + " --com1 " + device +
                         "; [ \"$(stty -g)\" = \"$before\" ] && echo MODES-BACK || echo "
                         "MODES-LOST; sleep 60";
    test::Tmux t("sh -c " + test::Tmux::quote(script));
    test::OrnProcess orn(t);
    ASSERT_TRUE(orn.found());
    ASSERT_TRUE(wait_for_query(t, "#{alternate_on}", "1"));
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(lock) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(lock)) << lock;
    ASSERT_TRUE(orn.signal(sig));
    EXPECT_TRUE(t.wait_for("MODES-", 30));
    std::string screen = t.capture();
    EXPECT_NE(screen.find("MODES-BACK"), std::string::npos) << screen;
    EXPECT_EQ(t.query("#{alternate_on}"), "0");
    EXPECT_FALSE(fs::exists(lock));
    orn.signal(SIGKILL);  // reaches nothing once it has ended
    ::close(master);
    ::close(slave);
  }
}

TEST(Signals, AfterAStopAndFgTheProgramIsLiveAgain) {
  ScratchDir dir;
  test::Tmux t("env PS1='$ ' bash --norc --noprofile -i");
  ASSERT_TRUE(t.wait_for("$"));
  t.type("cd " + test::Tmux::quote(dir.path.string()) + " && " + ORN_BINARY +
         " --com1 exec:/bin/cat");
  t.keys("Enter");
  test::OrnProcess orn(t);
  ASSERT_TRUE(orn.found());
  ASSERT_TRUE(wait_for_query(t, "#{alternate_on}", "1"));
  ASSERT_TRUE(test::leave_startup(t)) << t.capture();

  ASSERT_TRUE(orn.signal(SIGTSTP));
  ASSERT_TRUE(wait_for_query(t, "#{alternate_on}", "0")) << "the shell's screen is back";
  EXPECT_TRUE(t.wait_for("Stopped")) << t.capture();
  t.type("fg");
  t.keys("Enter");
  ASSERT_TRUE(wait_for_query(t, "#{alternate_on}", "1"));
  EXPECT_TRUE(t.wait_until([](const std::string& s) {
    return s.find("Stopped") == std::string::npos &&
           s.find("Settings   Modem") != std::string::npos;
  })) << "repainted: "
      << t.capture();
  // Keys arrive one by one again: Alt-X opens its menu without an Enter.
  t.keys("M-x");
  EXPECT_TRUE(t.wait_for("Exit    ")) << t.capture();
  t.keys("Escape");
  EXPECT_TRUE(orn.signal(SIGTERM));
  EXPECT_TRUE(wait_for_query(t, "#{alternate_on}", "0"));
  orn.signal(SIGKILL);  // never left stopped behind, whatever failed above
}

// With AutoPrint on and a printer command that never reads, the stream
// backs up; the program still ends at once when told to.
TEST(Signals, TermEndsTheProgramWhileThePrinterTakesNothing) {
  ScratchDir dir;
  test::Tmux t("exec " + std::string(ORN_BINARY) +
               " --printer '|sleep 300' --com1 'exec:sleep 2; seq 1 400000; sleep 300'");
  test::OrnProcess orn(t);
  ASSERT_TRUE(orn.found());
  ASSERT_TRUE(test::leave_startup(t)) << t.capture();
  ASSERT_TRUE(t.wait_for("Settings   Modem"));
  t.keys("M-p");  // AutoPrint
  ASSERT_TRUE(t.wait_for("400000", 60)) << "the host's output is shown to its end";
  ASSERT_TRUE(orn.signal(SIGTERM));
  EXPECT_TRUE(orn.ended(30)) << "still running 30 s after SIGTERM";
  EXPECT_TRUE(t.wait_dead(30));
}

}  // namespace
}  // namespace orn
