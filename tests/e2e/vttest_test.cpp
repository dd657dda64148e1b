// vttest as the host, inside tmux, through the real host-terminal display:
// each screen of a menu must come out as the fixture says.  The fixtures
// were captured once and checked against what each vttest screen itself
// says it must show.  ORN_UPDATE_FIXTURES=1 writes them anew.
// vttest runs on a line with XON/XOFF honoured, as a host login line has.
// Where a screen differs from a real VT220 by design: leaving VT52 mode
// returns to level 200, where S8C1T acts ("S8C1T recognized -- failed");
// the cursor report ignores origin mode; character sets other than 0, <
// and B are the British set; single shifts are ignored; in 132 columns
// only 80 are kept, so a character beyond them cannot come back by
// deleting characters (the second 'AB' test of the VT102 screens).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/support/orn_pane.h"

namespace orn {
namespace {

namespace fs = std::filesystem;

// A test reached from the main menu by `path` (sub-menu choices after the
// first); it shows `screens` screens, each ended with Return, and then a
// menu comes back.
struct Menu {
  const char* name;
  std::vector<const char*> path;
  int screens;
  // Screens without "RETURN" are passing states (vttest still reading a
  // reply); Return is only typed once the prompt shows.
  bool prompt_only = false;
};

void PrintTo(const Menu& m, std::ostream* os) {
  *os << m.name << ", choices";
  for (const char* c : m.path) *os << ' ' << c;
  *os << ", " << m.screens << (m.screens == 1 ? " screen" : " screens");
}

fs::path fixture(const std::string& name) {
  return fs::path(ORN_SOURCE_DIR) / "tests/e2e/fixtures" / (name + ".txt");
}

std::string read_file(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Row 1 is ORN's own menu and status line, not the host's screen.
std::string below_row1(const std::string& s) {
  size_t nl = s.find('\n');
  return nl == std::string::npos ? "" : s.substr(nl + 1);
}

void check_screen(const std::string& name, const std::string& shown) {
  fs::path p = fixture(name);
  if (std::getenv("ORN_UPDATE_FIXTURES")) {
    std::ofstream(p) << shown;
    return;
  }
  ASSERT_TRUE(fs::exists(p)) << p;
  EXPECT_EQ(below_row1(shown), below_row1(read_file(p))) << name;
}

const char* const kPrompt = "Enter choice number";

class Vttest : public ::testing::TestWithParam<Menu> {};

TEST_P(Vttest, ScreensMatchFixtures) {
  const Menu& m = GetParam();
  fs::path dir = fs::temp_directory_path() / ("orn_vttest_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  test::Tmux t("cd " + test::Tmux::quote(dir.string()) + " && exec " + ORN_BINARY +
               " --com1 'exec:stty ixon && exec vttest'");
  ASSERT_TRUE(test::leave_startup(t)) << t.capture();
  ASSERT_TRUE(t.wait_for(kPrompt)) << t.capture();
  std::string previous = t.capture();
  for (size_t i = 0; i < m.path.size(); ++i) {
    t.type(m.path[i]);
    t.keys("Enter");
    if (i + 1 == m.path.size()) break;
    ASSERT_TRUE(t.wait_until([&](const std::string& s) {
      return s != previous && s.find(kPrompt) != std::string::npos;
    })) << m.name
        << ": sub-menu " << m.path[i] << " never came\n"
        << t.capture();
    previous = t.capture();
  }
  // Each screen waits for Return; a menu comes back after the last one.
  int screens = 0;
  for (;;) {
    ASSERT_TRUE(t.wait_until([&](const std::string& s) { return s != previous; }))
        << m.name << " screen " << screens + 1 << " never came\n"
        << previous;
    previous = t.capture();
    if (previous.find(kPrompt) != std::string::npos) break;
    if (m.prompt_only && previous.find("RETURN") == std::string::npos) continue;
    ASSERT_LT(++screens, 40) << "the menu never came back";
    check_screen(std::string("vttest_") + m.name + "_" + std::to_string(screens), previous);
    t.keys("Enter");
  }
  EXPECT_EQ(screens, m.screens);
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Menus, Vttest,
                         ::testing::Values(Menu{"cursor", {"1"}, 6}, Menu{"screen", {"2"}, 15},
                                           Menu{"charsets_vt100", {"3", "8"}, 1},
                                           Menu{"charsets_si_so", {"3", "9"}, 1},
                                           Menu{"charsets_locking", {"3", "10"}, 1},
                                           Menu{"charsets_single", {"3", "11"}, 2},
                                           Menu{"reports_answerback", {"6", "1"}, 2},
                                           Menu{"reports_newline", {"6", "2"}, 3},
                                           Menu{"reports_dsr", {"6", "3"}, 1},
                                           Menu{"reports_da", {"6", "4"}, 1},
                                           Menu{"reports_secondary_da", {"6", "5"}, 1},
                                           Menu{"vt52", {"7"}, 3, true}, Menu{"vt102", {"8"}, 14}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orn
