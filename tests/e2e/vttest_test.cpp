// vttest as the host, inside tmux, through the real host-terminal display:
// each screen of a menu must come out as the fixture says.  The fixtures
// were captured once and checked against what each vttest screen itself
// says it must show.  ORN_UPDATE_FIXTURES=1 writes them anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/tmux.h"

namespace orn {
namespace {

namespace fs = std::filesystem;

struct Menu {
  const char* name;
  const char* choice;
  int screens;
};

fs::path fixture(const std::string& name) {
  return fs::path(ORN_SOURCE_DIR) / "tests/e2e/fixtures" / (name + ".txt");
}

std::string read_file(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void check_screen(const std::string& name, const std::string& shown) {
  fs::path p = fixture(name);
  if (std::getenv("ORN_UPDATE_FIXTURES")) {
    std::ofstream(p) << shown;
    return;
  }
  ASSERT_TRUE(fs::exists(p)) << p;
  EXPECT_EQ(shown, read_file(p)) << name;
}

class Vttest : public ::testing::TestWithParam<Menu> {};

TEST_P(Vttest, ScreensMatchFixtures) {
  const Menu& m = GetParam();
  fs::path dir = fs::temp_directory_path() / ("orn_vttest_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  test::Tmux t("cd " + test::Tmux::quote(dir.string()) + " && exec " + ORN_BINARY +
               " --com1 'exec:vttest'");
  ASSERT_TRUE(t.wait_for("Enter choice number")) << t.capture();
  std::string previous = t.capture();
  t.type(m.choice);
  t.keys("Enter");
  // Each screen waits for Return; the menu comes back after the last one.
  int screens = 0;
  for (;;) {
    ASSERT_TRUE(t.wait_until([&](const std::string& s) { return s != previous; }))
        << m.name << " screen " << screens + 1 << " never came\n" << previous;
    previous = t.capture();
    if (previous.find("Enter choice number") != std::string::npos) break;
    ASSERT_LT(++screens, 40) << "the menu never came back";
    check_screen(std::string("vttest_") + m.name + "_" + std::to_string(screens), previous);
    t.keys("Enter");
  }
  EXPECT_EQ(screens, m.screens);
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Menus, Vttest,
                         ::testing::Values(Menu{"cursor", "1", 6}, Menu{"screen", "2", 15}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orn
