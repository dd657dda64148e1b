// How a transfer ends in the running program when its peer goes away in
// the middle of a file.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/orn_pane.h"

namespace orn {
namespace {

namespace fs = std::filesystem;

TEST(TransferEnds, ASenderKilledMidFileEndsTheReceiveAsFailedWithLineClosed) {
  char tmpl[] = "/tmp/orn_e2e_xfer_XXXXXX";
  fs::path dir = ::mkdtemp(tmpl);
  fs::create_directory(dir / "in");
  // Sparse: big enough to be mid-file for a while, costless to make.
  std::ofstream(dir / "big.bin").close();
  fs::resize_file(dir / "big.bin", 300L << 20);
  std::ofstream(dir / "host.sh") << "echo $$ > " << (dir / "pid").string() << "\nexec sz "
                                 << (dir / "big.bin").string() << "\n";
  {
    test::Tmux t("cd " + (dir / "in").string() + " && exec " + ORN_BINARY + " --com1 'exec:sh " +
                 (dir / "host.sh").string() + "'");
    ASSERT_TRUE(test::leave_startup(t)) << t.capture();
    // Not wait_for: the panel never stands still while the file flows.
    bool flowing = false;
    for (int i = 0; i < 300 && !flowing; ++i) {
      std::string s = t.capture();
      flowing =
          s.find("Host to PC") != std::string::npos && s.find("Progress:") != std::string::npos;
      if (!flowing) ::usleep(100 * 1000);
    }
    ASSERT_TRUE(flowing) << t.capture();
    long pid = 0;
    std::ifstream(dir / "pid") >> pid;
    ASSERT_GT(pid, 0);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    ASSERT_TRUE(t.wait_for("Failed. Press Any Key")) << t.capture();
    std::string screen = t.capture();
    EXPECT_NE(screen.find("Line Closed"), std::string::npos) << screen;
    t.keys("Enter");
    EXPECT_TRUE(test::exit_orn(t)) << t.capture();
  }
  EXPECT_LT(fs::file_size(dir / "in" / "big.bin"), 300UL << 20) << "stopped mid-file";
  fs::remove_all(dir);
}

// A receiver that gives up mid-file (as rz does on a noisy line) stops
// reading, then sends its cancel.  The sender, streaming ahead of such a
// line, must still read the cancel and end, not wait on the line forever.
TEST(TransferEnds, AReceiverThatGivesUpMidFileEndsTheSendAsFailed) {
  char tmpl[] = "/tmp/orn_e2e_xfer_XXXXXX";
  fs::path dir = ::mkdtemp(tmpl);
  std::ofstream(dir / "big.bin").close();
  fs::resize_file(dir / "big.bin", 300L << 20);
  // rz's own headers: ZRINIT, then ZRPOS 0 for the file offered.
  std::ofstream(dir / "host.sh")
      << "stty raw -echo\n"
         "head -c 4 >/dev/null\n"
         "printf '**\\030B0100000023be50\\r\\212\\021'\n"
         "sleep 1\n"
         "printf '**\\030B0900000000a87c\\r\\212\\021'\n"
         "head -c 2000000 >/dev/null\n"
         "sleep 2\n"
         "printf "
         "'\\030\\030\\030\\030\\030\\030\\030\\030\\010\\010\\010\\010\\010\\010\\010\\010'\n"
         "touch cancelled\n"
         "exec sleep 600\n";
  {
    test::Tmux t("cd " + dir.string() + " && exec " + ORN_BINARY + " --com1 'exec:sh " +
                 (dir / "host.sh").string() + "'");
    ASSERT_TRUE(test::leave_startup(t)) << t.capture();
    t.keys("M-f");
    ASSERT_TRUE(t.wait_for("Kermit Send")) << t.capture();
    t.keys("z");
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("ZMODEM")) << t.capture();
    t.type("big.bin");
    t.keys("Enter");
    for (int i = 0; i < 300 && !fs::exists(dir / "cancelled"); ++i) ::usleep(100 * 1000);
    ASSERT_TRUE(fs::exists(dir / "cancelled")) << t.capture();
    // Well before the line's ten seconds of standing still would drop the
    // backlog and let a sender that ran too far ahead read again.
    ASSERT_TRUE(t.wait_for("Failed. Press Any Key", 6)) << t.capture();
    std::string screen = t.capture();
    EXPECT_NE(screen.find("Got ZCAN"), std::string::npos) << screen;
    t.keys("Enter");
    EXPECT_TRUE(test::exit_orn(t)) << t.capture();
  }
  fs::remove_all(dir);
}

// Esc in the middle of a file, with the sender at a shell prompt: the
// panel says "Cancelled", the sender stops, nothing of its stream reaches
// the terminal or the shell, and the shell's next prompt is shown.
TEST(TransferEnds, EscMidFileCancelsAndTheShellPromptComesBack) {
  struct Case {
    const char* protocol;
    const char* sender;  // typed at the prompt; %s is the file
    const char* start;   // keys that start ORN's receive ("" : it starts by itself)
  } cases[] = {{"ZMODEM", "sz %s", ""},
               {"Kermit", "kermit -s %s", "M-f Down Enter b"},
               {"Kermit from gkermit, streaming", "gkermit -s %s", "M-f Down Enter b"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.protocol);
    char tmpl[] = "/tmp/orn_e2e_cancel_XXXXXX";
    fs::path dir = ::mkdtemp(tmpl);
    fs::create_directory(dir / "in");
    std::ofstream(dir / "big.bin").close();
    fs::resize_file(dir / "big.bin", 300L << 20);
    std::ofstream(dir / "host.sh") << "PS1='PROMPT> ' exec bash --norc --noprofile -i\n";
    {
      test::Tmux t("cd " + (dir / "in").string() + " && exec " + ORN_BINARY + " --com1 'exec:sh " +
                   (dir / "host.sh").string() + "'");
      ASSERT_TRUE(test::leave_startup(t)) << t.capture();
      ASSERT_TRUE(t.wait_for("PROMPT>")) << t.capture();
      char command[200];
      std::snprintf(command, sizeof command, c.sender, (dir / "big.bin").c_str());
      t.type(command);
      t.keys("Enter");
      if (*c.start) {
        ASSERT_TRUE(t.wait_for("RECEIVE")) << t.capture();
        t.keys(c.start);
      }
      bool flowing = false;
      for (int i = 0; i < 300 && !flowing; ++i) {
        std::string s = t.capture();
        flowing = s.find("Host to PC") != std::string::npos &&
                  s.find("Progress:") != std::string::npos && s.find(" left") != std::string::npos;
        if (!flowing) ::usleep(100 * 1000);
      }
      ASSERT_TRUE(flowing) << t.capture();
      t.keys("Escape");
      ASSERT_TRUE(t.wait_for("Failed. Press Any Key")) << t.capture();
      EXPECT_NE(t.capture().find("Cancelled"), std::string::npos) << t.capture();
      t.keys("Enter");
      // The prompt after the command line is the shell's next one.
      auto prompts = [](const std::string& s) {
        int n = 0;
        for (size_t at = s.find("PROMPT>"); at != std::string::npos; at = s.find("PROMPT>", at + 1))
          ++n;
        return n;
      };
      EXPECT_TRUE(t.wait_until([&](const std::string& s) { return prompts(s) >= 2; }, 10))
          << t.capture();
      t.type("echo back-$((40+2))");
      t.keys("Enter");
      EXPECT_TRUE(t.wait_for("back-42")) << t.capture();
      std::string screen = t.capture();
      EXPECT_EQ(screen.find("not found"), std::string::npos) << screen;
      EXPECT_TRUE(test::exit_orn(t)) << t.capture();
    }
    // As the sender named it: the Kermits send names in capitals.
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir / "in")) {
      ++files;
      EXPECT_LT(fs::file_size(e.path()), 300UL << 20) << "stopped mid-file";
    }
    EXPECT_EQ(files, 1);
    fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace orn
