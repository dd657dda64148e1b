// The manual page against the program: it renders without a warning, has
// its sections in order, and names every option, line kind and variable
// the program knows, so an option added without its page fails here.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace orn {
namespace {

namespace fs = std::filesystem;

const std::string kPage = std::string(ORN_SOURCE_DIR) + "/man/orn.1";

struct Run {
  int status = -1;
  std::string out;
};

Run run(const std::string& cmd) {
  Run r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

void replace_all(std::string& s, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
    s.replace(at, from.size(), to);
}

struct Rendered {
  std::string text, warnings;
  int status = -1;
};

// As a user's `man -l` shows it, wide enough that no line is broken, with
// groff's warnings kept apart.
Rendered render() {
  Rendered r;
  fs::path err = fs::temp_directory_path() / ("orn_man_err_" + std::to_string(::getpid()));
  Run m =
      run("MANWIDTH=200 LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l " + kPage + " 2>" + err.string());
  r.status = m.status;
  r.text = m.out;
  // A minus or hyphen drawn as Unicode still reads as '-' to the user.
  replace_all(r.text, "\xE2\x88\x92", "-");
  replace_all(r.text, "\xE2\x80\x90", "-");
  std::ifstream in(err);
  r.warnings.assign(std::istreambuf_iterator<char>(in), {});
  fs::remove(err);
  return r;
}

bool have_man() { return run("command -v man >/dev/null 2>&1").status == 0; }

std::string help_text() { return run(std::string(ORN_BINARY) + " --help 2>&1").out; }

std::set<std::string> matches(const std::string& text, const std::regex& re) {
  std::set<std::string> out;
  for (std::sregex_iterator i(text.begin(), text.end(), re), end; i != end; ++i)
    out.insert((*i)[1].str());
  return out;
}

// The text of one section: from its heading to the next heading.
std::string section(const std::string& text, const std::string& heading) {
  size_t start = text.find("\n" + heading + "\n");
  if (start == std::string::npos) return {};
  std::smatch next;
  std::string rest = text.substr(start + heading.size() + 2);
  if (std::regex_search(rest, next, std::regex("\n[A-Z][A-Z ]+\n")))
    return rest.substr(0, next.position());
  return rest;
}

class ManPage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_man()) GTEST_SKIP() << "man is not installed (scripts/install-deps.sh test)";
    page = render();
  }
  Rendered page;
};

TEST_F(ManPage, RendersSilentlyWithItsSectionsInOrder) {
  EXPECT_EQ(page.status, 0);
  EXPECT_EQ(page.warnings, "");
  size_t at = 0;
  for (const char* h : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "FILES",
                        "ENVIRONMENT", "EXIT STATUS", "EXAMPLES"}) {
    size_t found = page.text.find(std::string("\n") + h + "\n", at);
    EXPECT_NE(found, std::string::npos) << h << " missing or out of order";
    if (found != std::string::npos) at = found;
  }
  for (const char* key : {"Alt-X", "Alt-H", "Shift-PgUp"})
    EXPECT_NE(section(page.text, "KEYS").find(key), std::string::npos) << key;
  for (const char* example : {"/dev/ttyUSB0", "telnet:", "ORN_MODEM_DIRECTORY="})
    EXPECT_NE(section(page.text, "EXAMPLES").find(example), std::string::npos) << example;
}

TEST_F(ManPage, NamesEveryOptionLineKindAndVariableOfTheHelp) {
  std::string help = help_text();
  ASSERT_NE(help.find("usage: orn"), std::string::npos) << help;
  auto options = matches(help, std::regex(R"((?:^|[\s\[|(])(--?[a-z][a-z0-9-]*(?:=[a-z]+)?))"));
  EXPECT_TRUE(options.count("--com1") && options.count("-b")) << "the help's options were not read";
  std::string opts = section(page.text, "OPTIONS") + section(page.text, "SYNOPSIS");
  for (const std::string& o : options) EXPECT_NE(opts.find(o), std::string::npos) << o;
  // "--dump-screen[=attrs]" is also the option "--dump-screen=attrs".
  if (help.find("--dump-screen[=attrs]") != std::string::npos) {
    EXPECT_NE(opts.find("--dump-screen=attrs"), std::string::npos);
  }

  auto kinds = matches(help, std::regex(R"(\n {4}([a-z]+:\S*))"));
  EXPECT_GE(kinds.size(), 4u) << "the help's line kinds were not read";
  for (const std::string& k : kinds) EXPECT_NE(page.text.find(k), std::string::npos) << k;

  std::smatch env;
  ASSERT_TRUE(std::regex_search(help, env, std::regex(R"(Environment: ([^\n]*))")));
  auto names = matches(env[1].str(), std::regex(R"(([A-Z][A-Z0-9_]+))"));
  std::string environment = section(page.text, "ENVIRONMENT");
  for (const std::string& v : names) EXPECT_NE(environment.find(v), std::string::npos) << v;
}

// Every variable the program reads is in ENVIRONMENT, whether or not the
// help names it.
TEST_F(ManPage, EnvironmentNamesEveryVariableTheSourceReads) {
  std::set<std::string> read;
  std::regex getenv_call(R"re(getenv\("([A-Z][A-Z0-9_]*)"\))re");
  const fs::path root = ORN_SOURCE_DIR;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::path& p = it->path();
    std::string top = fs::relative(p, root).begin()->string();
    if (it->is_directory()) {
      // Tests, benches, fuzzers and build folders are not the program.
      bool outside = top == "tests" || top == "bench" || top == "fuzz" || top[0] == '.' ||
                     fs::exists(p / "CMakeCache.txt");
      if (outside) it.disable_recursion_pending();
      continue;
    }
    std::string ext = p.extension().string();
    if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::ifstream in(p);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    for (const std::string& v : matches(text, getenv_call)) read.insert(v);
  }
  EXPECT_TRUE(read.count("VT_DIR") && read.count("KERMIT_DIR")) << "the source was not read";
  std::string environment = section(page.text, "ENVIRONMENT");
  for (const std::string& v : read) EXPECT_NE(environment.find(v), std::string::npos) << v;
}

}  // namespace
}  // namespace orn
