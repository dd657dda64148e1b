// What a configuration named on the command line starts: the dialer when
// it has a phone number, else its login script, else nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/program.h"
#include "platform/test_machine.h"

namespace orn {
namespace {

namespace fs = std::filesystem;

TEST(StartupSession, DialsOrRunsTheLoginScript) {
  struct Case {
    const char* name;
    const char* config;
    bool dials;
    bool scripts;
  };
  const Case cases[] = {
      {"number_and_script", "phone=555-0100\nlogin=LOGIN.SCR\n", true, false},
      {"number_only", "phone=555-0100\n", true, false},
      {"script_only", "login=LOGIN.SCR\n", false, true},
      {"neither", "name=plain\n", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char tmpl[] = "/tmp/orn_start_session_XXXXXX";
    fs::path dir = ::mkdtemp(tmpl);
    std::string login = (dir / "LOGIN.SCR").string();
    std::string config = c.config;
    size_t at = config.find("LOGIN.SCR");
    if (at != std::string::npos) config.replace(at, 9, login);
    std::ofstream(dir / "HOST.VT") << config;
    std::ofstream(login) << "type \"from the script\"\n";
    TestMachine m;
    Context ctx(m);
    int status = -1;
    ASSERT_TRUE(startup(ctx, (dir / "HOST.VT").string(), status));
    std::string sent = m.line_out();
    EXPECT_EQ(sent.find("ATQ0V0\r") != std::string::npos, c.dials) << sent;
    EXPECT_EQ(sent.find("from the script") != std::string::npos, c.scripts) << sent;
    fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace orn
