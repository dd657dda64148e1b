// The session tools through the real program inside tmux: a session from
// an exec: host captured to a log file replays to the same screen, the
// screen image holds what was shown, and a shell escape comes back to an
// unchanged screen with what the host sent meanwhile shown after it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/support/orn_pane.h"

namespace orn {
namespace {

namespace fs = std::filesystem;

struct E2eTools : ::testing::Test {
  void SetUp() override {
    ASSERT_EQ(std::system("command -v tmux >/dev/null 2>&1"), 0) << "tmux is needed";
    char tmpl[] = "/tmp/orn_e2e_tools_XXXXXX";
    dir = ::mkdtemp(tmpl);
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }
  std::string in_dir(const std::string& command) {
    return "cd " + test::Tmux::quote(dir.string()) + " && " + command;
  }
  std::string orn(const std::string& args) {
    return in_dir(std::string("exec ") + ORN_BINARY + " " + args);
  }
  void script(const std::string& name, const std::string& body) {
    std::ofstream(dir / name) << "#!/bin/sh\n" << body;
    ::chmod((dir / name).c_str(), 0755);
  }
  std::string read(const std::string& name) {
    std::ifstream f(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  static std::vector<std::string> rows(const std::string& screen) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < screen.size()) {
      size_t nl = screen.find('\n', pos);
      if (nl == std::string::npos) nl = screen.size();
      out.push_back(screen.substr(pos, nl - pos));
      pos = nl + 1;
    }
    out.resize(25);
    return out;
  }
  // The terminal's 24 lines (the pane's rows 2 to 25), without the
  // colour change that only says row 1 was drawn in other colours.
  static std::vector<std::string> terminal_lines(const std::string& screen) {
    std::vector<std::string> r = rows(screen);
    std::vector<std::string> lines(r.begin() + 1, r.end());
    const std::string plain = "\x1b[37m\x1b[40m";
    if (lines[0].compare(0, plain.size(), plain) == 0) lines[0].erase(0, plain.size());
    return lines;
  }
  static void open_file_item(test::Tmux& t, const char* letter, const char* title) {
    t.keys("M-f");
    ASSERT_TRUE(t.wait_for("Screen Image")) << t.capture();
    t.keys(letter);
    if (title) {
      ASSERT_TRUE(t.wait_for(title)) << t.capture();
    }
  }
  // Exit asks first while the line has a carrier (the host still runs).
  static void quit(test::Tmux& t) { ASSERT_TRUE(test::exit_orn(t)) << t.capture(); }
  fs::path dir;
};

// Colours, line drawing, positioning and scrolling, all after capture
// starts; the host waits for a line so nothing is sent before.
constexpr char kHost[] =
    "printf 'ready\\r\\n'\n"
    "read x\n"
    "printf '\\033[2J\\033[H\\033[1;33;44mTitle\\033[m\\r\\n\\033(0lqqqk\\r\\nx   "
    "x\\r\\nmqqqj\\033(B'\n"
    "printf '\\033[10;20H\\033[7mreverse\\033[m \\033[4munder\\033[m\\r\\n'\n"
    "i=0; while [ $i -lt 40 ]; do printf 'line %d of the session\\r\\n' $i; i=$((i+1)); done\n"
    "printf '\\033[5;30Hlast \\033[7mreverse\\033[m \\033[1;4mbold under\\033[m\\r\\n'\n"
    "exec cat\n";

TEST_F(E2eTools, CaptureReplaysToTheSameScreenAndTheImageHoldsIt) {
  script("host.sh", kHost);
  std::string session;
  {
    test::Tmux t(orn("--com1 exec:./host.sh"));
    ASSERT_TRUE(test::leave_startup(t)) << t.capture();
    ASSERT_TRUE(t.wait_for("ready")) << t.capture();
    ASSERT_TRUE(t.wait_for("ORN:")) << t.capture();
    open_file_item(t, "l", "ORN Text File Capture");
    t.type("cap1.log");
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("Capture On")) << t.capture();
    t.type("go");
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("last")) << t.capture();
    session = t.capture_escapes();
    open_file_item(t, "l", nullptr);
    ASSERT_TRUE(t.wait_until([](const std::string& s) {
      return s.find("Capture On") == std::string::npos;
    })) << t.capture();
    open_file_item(t, "s", "ORN Screen Capture");
    t.type("screen.txt");
    t.keys("Enter");
    ASSERT_TRUE(t.wait_until([](const std::string& s) {
      return s.find("ORN Screen Capture") == std::string::npos;
    })) << t.capture();
    EXPECT_EQ(terminal_lines(t.capture_escapes()), terminal_lines(session))
        << "the tools leave the screen as it was";
    quit(t);
  }
  // The names are kept as typed.
  EXPECT_FALSE(std::filesystem::exists(dir / "CAP1.LOG"));
  EXPECT_FALSE(std::filesystem::exists(dir / "SCREEN.TXT"));
  std::string log = read("cap1.log");
  EXPECT_EQ(log.substr(0, 4), "go\r\n") << "the host's echo is the first byte received";
  EXPECT_NE(log.find("\x1b(0lqqqk"), std::string::npos);

  std::string image = read("screen.txt");
  // UTF-8 text with LF line ends, as a Linux user reads it.
  EXPECT_EQ(std::count(image.begin(), image.end(), '\n'), 24) << image;
  EXPECT_EQ(image.find('\r'), std::string::npos) << image;
  EXPECT_EQ(image.substr(0, 25), "line 17 of the session\nli") << image;

  test::Tmux replay(in_dir(std::string(ORN_BINARY) + " --replay cap1.log"));
  ASSERT_TRUE(replay.wait_for("last")) << replay.capture();
  EXPECT_EQ(terminal_lines(replay.capture_escapes()), terminal_lines(session));
  replay.keys("Enter");
  ASSERT_TRUE(replay.wait_dead());
}

// FIFOs planted under the capture and screen image names: each is refused
// at once with a message naming it, and the session answers keys after.
TEST_F(E2eTools, AFifoUnderAToolsFileNameIsRefusedAtOnce) {
  for (const char* name : {"cap.log", "shot.txt"})
    ASSERT_EQ(::mkfifo((dir / name).c_str(), 0600), 0);
  test::Tmux t(orn("--com1 exec:cat"));
  ASSERT_TRUE(test::leave_startup(t)) << t.capture();
  ASSERT_TRUE(t.wait_for("ORN:")) << t.capture();
  const std::pair<const char*, const char*> tools[] = {
      {"l", "cap.log"},
      {"s", "shot.txt"},
  };
  for (auto [letter, name] : tools) {
    SCOPED_TRACE(name);
    open_file_item(t, letter, "File Name:");
    t.type(name);
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("a FIFO, not a file", 10)) << t.capture();
    t.keys("Space");
    ASSERT_TRUE(t.wait_until([](const std::string& s) {
      return s.find("a FIFO") == std::string::npos;
    })) << t.capture();
  }
  t.type("still here");
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for("still here\nstill here")) << t.capture();
  EXPECT_EQ(t.capture().find("Capture On"), std::string::npos);
  quit(t);
  for (const char* name : {"cap.log", "shot.txt"}) EXPECT_TRUE(fs::is_fifo(dir / name)) << name;
}

// The host is told through a fifo from inside the shell, so its text is
// sent while the shell runs, and the shell ends only once it has been.
TEST_F(E2eTools, ShellEscapeComesBackToTheSameScreen) {
  ASSERT_EQ(::mkfifo((dir / "go.fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir / "done.fifo").c_str(), 0600), 0);
  script("host.sh",
         "printf '\\033[1;1Hhost ready\\r\\n\\033[33mcoloured\\033[m\\r\\n'\n"
         "read x < go.fifo\n"
         "printf 'sent while away\\r\\n'\n"
         "echo done > done.fifo\n"
         "exec cat\n");
  test::Tmux t(in_dir("COMSPEC=/bin/sh PS1='inner$ ' exec " + std::string(ORN_BINARY) +
                      " --com1 exec:./host.sh"));
  ASSERT_TRUE(test::leave_startup(t)) << t.capture();
  ASSERT_TRUE(t.wait_for("coloured")) << t.capture();
  ASSERT_TRUE(t.wait_for("ORN:")) << t.capture();
  std::string before = t.capture_escapes();
  std::string cursor_before = t.cursor();
  t.keys("M-x");
  ASSERT_TRUE(t.wait_for(" DOS ")) << t.capture();
  t.keys("d");
  ASSERT_TRUE(t.wait_for("inner$")) << t.capture();
  EXPECT_EQ(t.capture().find("ORN:"), std::string::npos) << "the shell has the terminal";
  t.type("echo go > go.fifo && cat done.fifo && exit");
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for("sent while away")) << t.capture();
  std::vector<std::string> was = rows(before), now = rows(t.capture_escapes());
  for (int r = 0; r < 25; ++r) {
    if (now[r].find("sent while away") != std::string::npos) {
      EXPECT_GT(r, 2) << "shown after the saved screen";
      EXPECT_EQ(was[r], "");
    } else {
      EXPECT_EQ(now[r], was[r]) << "row " << r + 1;
    }
  }
  EXPECT_NE(t.cursor(), cursor_before) << "the host's text moved the cursor on";
  quit(t);
}

// The printer stream: AutoPrint copies text and sequences as received,
// controller mode hides its text from the screen, print screen sends the
// 24 lines and a form feed; a file is appended to, a pipe gets the same.
TEST_F(E2eTools, PrinterFileAndPipe) {
  script("host.sh",
         "stty -onlcr\n"
         "printf 'ready\\r\\n'\n"
         "read x\n"
         "printf '\\033[?5iA\\033[1mB\\033[m\\r\\n\\033[?4i\\033[5ihidden\\033[4ishown\\r\\n'\n"
         "printf '\\033[?18h\\033[i'\n"
         "exec cat\n");
  const std::string printed = (dir / "printed").string();
  size_t first_size = 0;
  for (const std::string& spec : {printed, "|cat >>" + printed}) {
    SCOPED_TRACE(spec);
    test::Tmux t(orn("--com1 exec:./host.sh --printer " + test::Tmux::quote(spec)));
    ASSERT_TRUE(test::leave_startup(t)) << t.capture();
    ASSERT_TRUE(t.wait_for("ready")) << t.capture();
    ASSERT_TRUE(t.wait_for("ORN:")) << t.capture();
    t.type("go");
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("shown")) << t.capture();
    EXPECT_EQ(t.capture().find("hidden"), std::string::npos) << t.capture();
    quit(t);
    std::string out = read("printed");
    std::string head = std::string("A\x1b[1mB\x1b[m\r\n") + "hidden";
    if (first_size == 0) {
      first_size = out.size();
      ASSERT_EQ(out.size(), head.size() + 1920 + 1) << out;
    } else {
      ASSERT_EQ(out.size(), 2 * first_size) << "appended, not replaced";
      out = out.substr(first_size);
    }
    EXPECT_EQ(out.substr(0, head.size()), head);
    std::string screen = out.substr(head.size(), 1920);
    EXPECT_EQ(screen.substr(0, 80), "ready" + std::string(75, ' '));
    EXPECT_EQ(screen.substr(80, 4), "go  ");
    // The pty echoes Enter as a bare line feed (no output translation).
    EXPECT_EQ(screen.substr(160, 5), "  AB ");
    EXPECT_EQ(screen.substr(240, 6), "shown ");
    EXPECT_EQ(out.back(), '\f');
  }
}

// Text upload into a program on the host: the lines arrive as typed (the
// host's terminal turns each CR into its line end) whichever line ends the
// file has, what the host echoes is shown, and nothing else is sent.  The
// name typed finds the one file of another case.
TEST_F(E2eTools, TextUploadTypesTheFileIntoTheHost) {
  struct Case {
    const char *why, *file, *typed, *text, *arrived;
  };
  const Case cases[] = {
      {"CR LF lines", "NOTES.TXT", "notes.txt", "first line\r\nsecond line\r\nlast\r\n",
       "first line\nsecond line\nlast\n"},
      {"LF lines", "lf.txt", "lf.txt", "first line\nsecond line\n\nlast\n",
       "first line\nsecond line\n\nlast\n"},
      {"LF, CR LF and CR mixed", "mixed.txt", "mixed.txt",
       "first line\nsecond line\r\nthird\rlast\n", "first line\nsecond line\nthird\nlast\n"},
  };
  script("host.sh", "printf 'ready\\r\\n'\nexec cat > typed.out\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::ofstream(dir / c.file, std::ios::binary) << c.text;
    std::filesystem::remove(dir / "typed.out");
    test::Tmux t(orn("--com1 exec:./host.sh"));
    ASSERT_TRUE(test::leave_startup(t)) << t.capture();
    ASSERT_TRUE(t.wait_for("ready")) << t.capture();
    ASSERT_TRUE(t.wait_for("ORN:")) << t.capture();
    open_file_item(t, "t", "ORN Text File Upload");
    t.type(c.typed);
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("last")) << t.capture();
    EXPECT_NE(t.capture().find("second line"), std::string::npos) << t.capture();
    t.keys("C-d");
    ASSERT_TRUE(t.wait_until([&](const std::string&) { return read("typed.out") == c.arrived; }))
        << read("typed.out");
    quit(t);
  }
}

}  // namespace
}  // namespace orn
