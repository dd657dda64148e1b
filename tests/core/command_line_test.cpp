// The program's command line, run as a user runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/cli.h"
#include "core/line_override.h"
#include "platform/line_kinds.h"

namespace orn {
namespace {

struct Result {
  int status;
  std::string out;
};

// Runs orn with `args`; standard error goes into `out` after standard
// output, unless `redirect` sends them elsewhere.
Result run(const std::string& args, const char* redirect = "2>&1") {
  std::string cmd = std::string(ORN_BINARY) + " " + args + " " + redirect + " </dev/null";
  Result r{-1, {}};
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> v;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

TEST(CommandLine, BadArgumentsNameThemselvesInOneLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"--bogus", "--bogus"},
      {"--com1 foo:bar", "foo:bar"},
      {"--com2 tcp:host", "tcp:host"},
      {"--com1", "--com1"},
      {"--dump-screen", "--dump-screen"},
      {"a.vt b.vt", "b.vt"},
      {"--com1 modem:x", "modem:x"},
      {"--com1 tcp:host:telnet", "a port from 1 to 65535"},
      {"--com1 /dev/ttyS0,230400", "ORN cannot set 230400 bit/s"},
      {"--com1 /dev/ttyS0,fast", "not 'fast'"},
      {"--com1 /dev/ttyS0,,8N1", "a speed in bits per second"},
      {"--com2 /dev/ttyS0,9600,9N1", "not '9N1'"},
      {"--com1 /dev/ttyS0,9600,8X1", "parity N/E/O/M/S"},
      {"--com1 /dev/ttyS0,9600,8N3", "not '8N3'"},
      {"--com1 /dev/ttyS0,9600,8N1,x", "not '8N1,x'"},
      {"--com1 ,9600", "no device named"},
      {"--com1 tcp:host:23,9600", "tcp:host:23,9600"},
      {"--speed 250000", "ORN cannot set 250000 bit/s (110, 150"},
      {"-b 0", "'0'"},
      {"-b 96OO", "'96OO'"},
      {"--speed=-9600", "'-9600'"},
      {"-b", "-b needs a value"},
  };
  for (auto [args, named] : cases) {
    Result r = run(args);
    EXPECT_EQ(r.status, 2) << args;
    ASSERT_EQ(lines(r.out).size(), 1u) << args << ": " << r.out;
    EXPECT_NE(r.out.find(named), std::string::npos) << args << ": " << r.out;
  }
}

TEST(CommandLine, HelpAndVersion) {
  Result help = run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--com1 SPEC"), std::string::npos);
  for (const LineKind& k : line_kinds()) {
    size_t at = help.out.find(std::string("    ") + k.form + "  ");
    EXPECT_NE(at, std::string::npos) << k.form << "\n" << help.out;
    EXPECT_EQ(help.out.find(k.help), help.out.find_first_not_of(' ', at + 4 + std::strlen(k.form)))
        << help.out;
  }
  EXPECT_NE(help.out.find("--speed BPS"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find(",BPS,FORMAT"), std::string::npos) << help.out;
  Result version = run("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "orn " ORN_VERSION "\n");
}

// A script that starts orn on a line that is not there must see it fail:
// the status and one line on standard error, nothing on standard output.
TEST(CommandLine, ALineThatCannotBeOpenedEndsWithStatusOne) {
  for (const char* spec : {"/nonexistent/ttyS9", "/nonexistent/ttyS9,115200,8N1"}) {
    Result err = run(std::string("--com1 ") + spec, "2>&1 >/dev/null");
    EXPECT_EQ(err.status, 1) << spec;
    ASSERT_EQ(lines(err.out).size(), 1u) << err.out;
    EXPECT_NE(err.out.find("cannot open /nonexistent/ttyS9:"), std::string::npos) << err.out;
    EXPECT_EQ(run(std::string("--com1 ") + spec, "2>/dev/null").out, "") << spec;
  }
}

// What each good form gives the port the session starts on; --speed wins
// over a speed after the path, and a bare speed keeps the file's format.
TEST(CommandLine, SpeedAndFormatForms) {
  struct Case {
    std::vector<std::string> args;
    int baud_index[2];      // COM1, COM2; -1 keeps the configuration's
    const char* format[2];  // data bits, parity, stop bits; "" keeps the file's
  } cases[] = {
      {{"--com1", "/dev/ttyUSB0"}, {-1, -1}, {"", ""}},
      {{"--com1", "/dev/ttyUSB0,115200"}, {11, -1}, {"", ""}},
      {{"--com1", "/dev/ttyUSB0,9600,7E1"}, {7, -1}, {"7E1", ""}},
      {{"--com2=/dev/pts/3,300,5o2"}, {-1, 2}, {"", "5O2"}},
      {{"--com1", "./dir,with,commas/tty,2400,8S1"}, {5, -1}, {"8S1", ""}},
      {{"--com1", "/dev/ttyS0,110,6M1"}, {0, -1}, {"6M1", ""}},
      {{"-b", "57600"}, {10, 10}, {"", ""}},
      {{"--speed=1200", "--com1", "/dev/ttyS0,9600,8N2"}, {4, 4}, {"8N2", ""}},
      {{"--com1", "tcp:host:23", "-b", "19200"}, {8, 8}, {"", ""}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"orn"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    SCOPED_TRACE(words[1] + " " + (words.size() > 2 ? words[2] : ""));
    CommandLine cl;
    std::string error;
    ASSERT_TRUE(parse_command_line(static_cast<int>(argv.size()), argv.data(), cl, error)) << error;
    LineOverrides o = line_overrides(cl);
    for (int port = 0; port < 2; ++port) {
      const LineOverride& p = o.port[port];
      EXPECT_EQ(p.baud_index, c.baud_index[port]) << "COM" << port + 1;
      std::string format;
      if (p.has_format)
        format = std::to_string(p.format.data_bits) + p.format.parity +
                 std::to_string(p.format.stop_bits);
      EXPECT_EQ(format, c.format[port]) << "COM" << port + 1;
    }
  }
}

TEST(CommandLine, ReplayDumpsTheScreen) {
  namespace fs = std::filesystem;
  fs::path f = fs::temp_directory_path() / ("orn_replay_" + std::to_string(::getpid()));
  // Text, a box in DEC graphics, bold, and a cursor report that must not
  // be answered anywhere.
  std::ofstream(f, std::ios::binary)
      << "hello\r\n\x1b(0lqk\x1b(B \x1b[1mB\x1b[m\x1b[6n\x1b[24;80Hz";
  Result text = run("--replay " + f.string() + " --dump-screen");
  EXPECT_EQ(text.status, 0);
  std::vector<std::string> l = lines(text.out);
  ASSERT_EQ(l.size(), 24u) << text.out;
  EXPECT_EQ(l[0], "hello" + std::string(75, ' ')) << "trailing blanks kept";
  EXPECT_EQ(l[1].substr(0, 11), "\u250c\u2500\u2510 B");
  EXPECT_EQ(l[23], std::string(79, ' ') + "z");

  Result attrs = run("--replay " + f.string() + " --dump-screen=attrs");
  std::vector<std::string> a = lines(attrs.out);
  ASSERT_EQ(a.size(), 48u);
  ASSERT_EQ(a[25].size(), 160u);
  EXPECT_EQ(a[24].substr(0, 2), "07");
  EXPECT_EQ(a[25].substr(8, 2), "0f") << "bold B is bright white";

  for (const std::string& bad :
       {std::string("/nonexistent/file"), fs::temp_directory_path().string()}) {
    Result none = run("--replay " + bad + " --dump-screen");
    EXPECT_EQ(none.status, 1) << bad << ": " << none.out;
    EXPECT_NE(none.out.find("cannot read '" + bad + "'"), std::string::npos) << none.out;
  }
  fs::remove(f);
}

// With --utf8 the recording is decoded: the characters and a wide one
// taking two columns; without it the same bytes are 8-bit text.
TEST(CommandLine, ReplayOfAUtf8Host) {
  namespace fs = std::filesystem;
  fs::path f = fs::temp_directory_path() / ("orn_replay_u8_" + std::to_string(::getpid()));
  std::ofstream(f, std::ios::binary) << "caf\xC3\xA9 \xE2\x82\xAC\r\n\xE6\x97\xA5\xE6\x9C\xAC"
                                        "ab\r\x1b[4CZ";
  std::vector<std::string> on = lines(run("--replay " + f.string() + " --utf8 --dump-screen").out);
  ASSERT_EQ(on.size(), 24u);
  EXPECT_EQ(on[0], "caf\u00e9 \u20ac" + std::string(74, ' '));
  EXPECT_EQ(on[1], "\u65e5\u672cZb" + std::string(74, ' ')) << "a wide character is printed once";
  std::vector<std::string> off = lines(run("--replay " + f.string() + " --dump-screen").out);
  ASSERT_EQ(off.size(), 24u);
  EXPECT_EQ(off[0].find("\u00e9"), std::string::npos);
  fs::remove(f);
}

// The recording is a line of its own: a string longer than the receive
// ring is read on as the terminal takes it, not cut off when the ring is
// full, so the X after it lands at the home position.
TEST(CommandLine, ReplayTakesAStringLongerThanTheRingWhole) {
  namespace fs = std::filesystem;
  fs::path f = fs::temp_directory_path() / ("orn_replay_dcs_" + std::to_string(::getpid()));
  std::ofstream(f, std::ios::binary) << "\x1bP" << std::string(9000, 'a') << "\x1b\\X";
  Result r = run("--replay " + f.string() + " --dump-screen");
  fs::remove(f);
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> l = lines(r.out);
  ASSERT_EQ(l.size(), 24u) << r.out;
  EXPECT_EQ(l[0], "X" + std::string(79, ' '));
  EXPECT_EQ(r.out.find('a'), std::string::npos) << "no part of the string is shown";
}

}  // namespace
}  // namespace orn
