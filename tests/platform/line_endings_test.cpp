// How the Linux lines end and hold up under peers that misbehave: a
// program that outlives its shell, a peer that stops reading, a half-close.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/linux/lines.h"

namespace orn::linuxhost {
namespace {

namespace fs = std::filesystem;

struct ScratchDir {
  fs::path path;
  ScratchDir() {
    char tmpl[] = "/tmp/orn_lines_XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~ScratchDir() { fs::remove_all(path); }
};

// Gone, or a zombie nobody has collected yet.
bool process_gone(pid_t pid) {
  if (::kill(pid, 0) != 0) return true;
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(f)), {});
  size_t paren = stat.rfind(')');
  return paren == std::string::npos || stat.compare(paren + 2, 1, "Z") == 0;
}

template <typename Pred>
bool within(int seconds, Pred pred) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

TEST(ExecLine, ClosingKillsAProgramThatIgnoresHangupAfterItsShellHasGone) {
  ScratchDir dir;
  std::string pidfile = (dir.path / "pid").string();
  std::string error;
  // The shell starts a program that ignores SIGHUP and leaves at once.
  auto line = open_exec_line("trap '' HUP; sleep 300 & echo $! > " + pidfile + "; exit 0", error);
  ASSERT_TRUE(line) << error;
  pid_t pid = 0;
  ASSERT_TRUE(within(30, [&] {
    std::ifstream f(pidfile);
    return static_cast<bool>(f >> pid) && pid > 0;
  }));
  // DCD drops once the shell is collected; the program still holds the pty.
  ASSERT_TRUE(within(30, [&] { return !line->dcd(); }));
  EXPECT_FALSE(process_gone(pid));
  line.reset();
  EXPECT_TRUE(within(30, [&] { return process_gone(pid); })) << "pid " << pid << " outlived ORN";
  ::kill(pid, SIGKILL);
}

}  // namespace
}  // namespace orn::linuxhost
