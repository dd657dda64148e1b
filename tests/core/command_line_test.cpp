// The program's command line, run as a user runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/cli.h"
#include "platform/line_kinds.h"

namespace orn {
namespace {

struct Result {
  int status;
  std::string out;
};

// Runs orn with `args`; standard error goes into `out` after standard output.
Result run(const std::string& args) {
  std::string cmd = std::string(ORN_BINARY) + " " + args + " 2>&1 </dev/null";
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
  };
  for (auto [args, named] : cases) {
    Result r = run(args);
    EXPECT_EQ(r.status, 2) << args;
    ASSERT_EQ(lines(r.out).size(), 1u) << args << ": " << r.out;
    EXPECT_NE(r.out.find(named), std::string::npos) << args << ": " << r.out;
  }
}

TEST(CommandLine, HelpVersionAndALineThatCannotBeOpened) {
  Result help = run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--com1 SPEC"), std::string::npos);
  for (const LineKind& k : line_kinds()) {
    size_t at = help.out.find(std::string("    ") + k.form + "  ");
    EXPECT_NE(at, std::string::npos) << k.form << "\n" << help.out;
    EXPECT_EQ(help.out.find(k.help), help.out.find_first_not_of(' ', at + 4 + std::strlen(k.form)))
        << help.out;
  }
  Result version = run("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "orn " ORN_VERSION "\n");
  Result missing = run("--com1 /nonexistent/ttyS9");
  EXPECT_EQ(missing.status, 0) << "a start-up failure ends with status 0";
  ASSERT_EQ(lines(missing.out).size(), 1u) << missing.out;
  EXPECT_NE(missing.out.find("/nonexistent/ttyS9"), std::string::npos) << missing.out;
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
