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
      {"--com1 /dev/ttyS0,4000001", "from 50 to 4000000 bit/s, not 4000001"},
      {"--com1 /dev/ttyS0,49", "from 50 to 4000000 bit/s, not 49"},
      {"--com1 /dev/ttyS0,fast", "not 'fast'"},
      {"--com1 /dev/ttyS0,,8N1", "a speed in bits per second"},
      {"--com2 /dev/ttyS0,9600,9N1", "not '9N1'"},
      {"--com1 /dev/ttyS0,9600,8X1", "parity N/E/O/M/S"},
      {"--com1 /dev/ttyS0,9600,8N3", "not '8N3'"},
      {"--com1 /dev/ttyS0,9600,8N1,x", "not '8N1,x'"},
      {"--com1 ,9600", "no device named"},
      {"--com1 tcp:host:23,9600", "tcp:host:23,9600"},
      {"--speed 4500000", "from 50 to 4000000 bit/s, not 4500000"},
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
  for (const char* named : {"--mono: ", "ORN_MODEM_DIRECTORY", "ORN_LINE_LOCALE"})
    EXPECT_NE(help.out.find(named), std::string::npos) << named << "\n" << help.out;
  Result version = run("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "orn " ORN_VERSION "\n");
}

// A lone argument that is a character device (with its speed and format)
// or a line SPEC opens it on COM1, as --com1 does; anything else is a
// configuration's name.
TEST(CommandLine, ALoneDeviceOrLineIsComOnes) {
  char tmpl[] = "/tmp/orn_lone_XXXXXX";
  std::filesystem::path dir = ::mkdtemp(tmpl);
  std::ofstream(dir / "host.vt") << "name=x\n";
  std::filesystem::create_symlink("/dev/null", dir / "adapter");
  std::string file = (dir / "host.vt").string(), link = (dir / "adapter").string();
  struct Case {
    std::vector<std::string> args;
    std::string com1, config;
  } cases[] = {
      {{"/dev/null"}, "/dev/null", ""},
      {{"/dev/null,115200"}, "/dev/null,115200", ""},
      {{"/dev/null,1500000,7E1"}, "/dev/null,1500000,7E1", ""},
      {{link + ",9600"}, link + ",9600", ""},  // a link to a device is one
      {{"/dev/ttyUSB9"}, "/dev/ttyUSB9", ""},  // not plugged in: said so when opened
      {{"exec:bash"}, "exec:bash", ""},
      {{"telnet:bbs.example"}, "telnet:bbs.example", ""},
      {{"tcp:10.0.0.7:4001"}, "tcp:10.0.0.7:4001", ""},
      {{"host"}, "", "host"},
      {{"host.vt"}, "", "host.vt"},
      {{file}, "", file},
      {{"--com2", "/dev/null", "lab"}, "", "lab"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"orn"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    SCOPED_TRACE(words.back());
    CommandLine cl;
    std::string error;
    ASSERT_TRUE(parse_command_line(static_cast<int>(argv.size()), argv.data(), cl, error)) << error;
    EXPECT_EQ(cl.com1, c.com1);
    EXPECT_EQ(cl.config, c.config);
  }
  // Errors: a second line for COM1, and a lone device's bad speed.
  EXPECT_NE(run("--com1 /dev/null /dev/zero").out.find("two lines for COM1"), std::string::npos);
  Result bad = run("/dev/null,12");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.out.find("from 50 to 4000000 bit/s, not 12"), std::string::npos) << bad.out;
  std::filesystem::remove_all(dir);
}

// The machine's devices go to standard output, one a line, each a /dev
// name; whatever the machine has, the list ends with status 0 and starts
// no session.
TEST(CommandLine, ListNamesDevicesAndEnds) {
  for (const char* args : {"--list", "-l"}) {
    Result r = run(args, "2>/dev/null");
    EXPECT_EQ(r.status, 0) << args;
    for (const std::string& l : lines(r.out)) EXPECT_EQ(l.rfind("/dev/", 0), 0u) << l;
  }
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

// A program that cannot be run ends the start the same way, with its
// reason, before any terminal is needed.
TEST(CommandLine, AProgramThatCannotBeRunEndsWithStatusOne) {
  const std::pair<const char*, const char*> cases[] = {
      {"exec:nonexistent-program-xyz", "cannot run nonexistent-program-xyz: not found in PATH"},
      {"exec:/etc/passwd", "cannot run /etc/passwd: not an executable file"},
  };
  for (const auto& [spec, why] : cases) {
    Result err = run(std::string("--com1 ") + spec, "2>&1 >/dev/null");
    EXPECT_EQ(err.status, 1) << spec;
    EXPECT_EQ(err.out, std::string("COM1: ") + why + "\n") << spec;
  }
}

// What each good form gives the port the session starts on; --speed wins
// over a speed after the path, and a bare speed keeps the file's format.
TEST(CommandLine, SpeedAndFormatForms) {
  struct Case {
    std::vector<std::string> args;
    long bps[2];            // COM1, COM2; 0 keeps the configuration's
    const char* format[2];  // data bits, parity, stop bits; "" keeps the file's
  } cases[] = {
      {{"--com1", "/dev/ttyUSB0"}, {0, 0}, {"", ""}},
      {{"--com1", "/dev/ttyUSB0,115200"}, {115200, 0}, {"", ""}},
      {{"--com1", "/dev/ttyUSB0,9600,7E1"}, {9600, 0}, {"7E1", ""}},
      {{"--com2=/dev/pts/3,300,5o2"}, {0, 300}, {"", "5O2"}},
      {{"--com1", "./dir,with,commas/tty,2400,8S1"}, {2400, 0}, {"8S1", ""}},
      {{"--com1", "/dev/ttyS0,110,6M1"}, {110, 0}, {"6M1", ""}},
      {{"--com1", "/dev/ttyUSB0,1500000"}, {1500000, 0}, {"", ""}},
      {{"--com1", "/dev/ttyAMA0,250000,8N2"}, {250000, 0}, {"8N2", ""}},
      {{"--com1", "/dev/ttyS0,50"}, {50, 0}, {"", ""}},
      {{"-b", "57600"}, {57600, 57600}, {"", ""}},
      {{"-b", "600"}, {600, 600}, {"", ""}},
      {{"-b", "4000000"}, {4000000, 4000000}, {"", ""}},
      {{"--speed=1200", "--com1", "/dev/ttyS0,9600,8N2"}, {1200, 1200}, {"8N2", ""}},
      {{"--com1", "tcp:host:23", "-b", "921600"}, {921600, 921600}, {"", ""}},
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
      EXPECT_EQ(p.bps, c.bps[port]) << "COM" << port + 1;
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
