// The program an exec: line starts is looked for before the pseudo-terminal
// is made, as the shell would look for it, so a name that runs nothing
// fails at the start with its reason; what only the shell can read is left
// to the shell.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/linux/lines.h"

namespace orn::linuxhost {
namespace {

namespace fs = std::filesystem;

// PATH for one test, given back after it.
struct ScopedPath {
  std::string old;
  bool had;
  explicit ScopedPath(const std::string& path) : had(std::getenv("PATH") != nullptr) {
    if (had) old = std::getenv("PATH");
    setenv("PATH", path.c_str(), 1);
  }
  ~ScopedPath() {
    if (had)
      setenv("PATH", old.c_str(), 1);
    else
      unsetenv("PATH");
  }
};

void put(const fs::path& file, mode_t mode) {
  std::ofstream(file) << "#!/bin/sh\n";
  ::chmod(file.c_str(), mode);
}

TEST(ExecProgram, FoundAsTheShellWouldOrTheReasonWhyNot) {
  char t[] = "/tmp/orn-exec-XXXXXX";
  const fs::path dir = ::mkdtemp(t);
  fs::create_directories(dir / "first");
  fs::create_directories(dir / "second");
  fs::create_directories(dir / "second" / "adir");
  put(dir / "first" / "both", 0644);  // not executable: the search goes on
  put(dir / "second" / "both", 0755);
  put(dir / "first" / "plain", 0644);
  put(dir / "second" / "tool", 0755);
  const std::string first = (dir / "first").string(), second = (dir / "second").string();
  ScopedPath path(first + ":" + second + ":/bin:/usr/bin");
  struct Case {
    std::string command, problem;
  };
  const Case cases[] = {
      {"tool --flag", ""},
      {"both", ""},
      {"sh -c 'cat; exit'", ""},
      {second + "/tool x", ""},
      {"nonexistent-program-xyz arg", "cannot run nonexistent-program-xyz: not found in PATH"},
      {"plain", "cannot run plain: not found in PATH"},
      {"adir", "cannot run adir: not found in PATH"},
      {first + "/plain", "cannot run " + first + "/plain: not an executable file"},
      {"/nonexistent/prog -x", "cannot run /nonexistent/prog: No such file or directory"},
      // Only the shell reads these: builtins, assignments, quoting, lists.
      {"cd /tmp && exec tool", ""},
      {"exec nonexistent-program-xyz", ""},
      {"LC_ALL=C nonexistent-program-xyz", ""},
      {"'nonexistent program'", ""},
      {"$HOME/bin/x", ""},
      {"(nonexistent-program-xyz)", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(exec_program_problem(c.command), c.problem) << c.command;
  fs::remove_all(dir);
}

TEST(ExecProgram, AMissingProgramOpensNoLine) {
  std::string error;
  EXPECT_EQ(open_exec_line("nonexistent-program-xyz", error), nullptr);
  EXPECT_EQ(error, "cannot run nonexistent-program-xyz: not found in PATH");
}

}  // namespace
}  // namespace orn::linuxhost
