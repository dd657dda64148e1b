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

// The command line's speed and format win over the file's for the port
// the session starts on, and the line runs at them from the start.
TEST(StartupSession, TheCommandLinesSpeedAndFormatWinOverTheFiles) {
  char tmpl[] = "/tmp/orn_start_speed_XXXXXX";
  fs::path dir = ::mkdtemp(tmpl);
  std::ofstream(dir / "HOST.VT") << "baud=2400\nparity=odd\nbits=7\nstop=2\n";
  struct Case {
    const char* name;
    LineOverride com1, com2;
    LineFormat shown;
  } cases[] = {
      {"none", {}, {}, {2400, 7, 'O', 2}},
      {"speed alone", {115200, false, {}}, {}, {115200, 7, 'O', 2}},
      {"a speed no divisor makes", {1500000, false, {}}, {}, {1500000, 7, 'O', 2}},
      {"speed and format", {9600, true, {9600, 8, 'E', 1}}, {}, {9600, 8, 'E', 1}},
      {"mark parity", {300, true, {300, 5, 'M', 1}}, {}, {300, 5, 'M', 1}},
      {"another port's", {}, {115200, true, {115200, 8, 'N', 1}}, {2400, 7, 'O', 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine m;
    Context ctx(m);
    int status = -1;
    LineOverrides o;
    o.port[0] = c.com1;
    o.port[1] = c.com2;
    ASSERT_TRUE(startup(ctx, (dir / "HOST.VT").string(), status, o));
    ASSERT_FALSE(m.line().formats.empty());
    EXPECT_EQ(m.line().formats.back(), c.shown);
  }
  fs::remove_all(dir);
}

// A host that asks at connect is answered within a second while the
// start-up screen is still up; what it sent around the request is shown
// after the screen, and the request is not answered a second time.
TEST(StartupSession, RequestsAtConnectAreAnsweredDuringTheStartUpScreen) {
  char tmpl[] = "/tmp/orn_start_early_XXXXXX";
  fs::path dir = ::mkdtemp(tmpl);
  std::ofstream(dir / "HOST.VT") << "name=plain\n";
  struct Case {
    const char* name;
    std::string sent, answer, row2;
  } cases[] = {
      {"cursor at connect", "\x1b[6n", "\x1b[1;1R", ""},
      {"cursor after text", "hello\x1b[6n!", "\x1b[1;6R", "hello!"},
      {"screen size probe", "\x1b[999;999H\x1b[6n", "\x1b[24;80R", ""},
      {"status", "a\x1b[5nb", "\x1b[0n", "ab"},
      {"attributes", "\x1b[c", "\x1b[?62;2;6;9c", ""},
      {"secondary attributes", "\x1b[>0c", "\x1b[>1;10;0c", ""},
      {"one after another", "\x1b[5n\x1b[6n", "\x1b[0n\x1b[1;1R", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine m;
    Context ctx(m);
    uint32_t t0 = m.tick_count();
    m.line_in(c.sent, t0 + 2);
    uint32_t answered_at = 0;
    uint8_t corner = 0;
    m.on_wait = [&] {
      if (!answered_at && m.line(0).out.find(c.answer) != std::string::npos) {
        answered_at = m.tick_count();
        corner = m.video()[0];
      }
    };
    int status = -1;
    ASSERT_TRUE(startup(ctx, (dir / "HOST.VT").string(), status));
    main_loop(ctx);
    ASSERT_NE(answered_at, 0u) << m.line_out();
    EXPECT_LE(answered_at, t0 + 18);
    EXPECT_EQ(corner, 201) << "the start-up screen was up";
    std::string out = m.line_out();
    EXPECT_EQ(out.find(c.answer), out.rfind(c.answer)) << "answered once";
    std::string row2 = m.row_text(2);
    EXPECT_EQ(row2.substr(0, row2.find_last_not_of(' ') + 1), c.row2);
  }
  fs::remove_all(dir);
}

// A configuration's speed that the device refuses is said at the start,
// in the device's words, and the session runs on at the speed the line
// has, which row 1 shows.
TEST(StartupSession, ASpeedTheDeviceRefusesIsSaidAndTheLineKeepsItsOwn) {
  char tmpl[] = "/tmp/orn_start_refused_XXXXXX";
  fs::path dir = ::mkdtemp(tmpl);
  std::ofstream(dir / "HOST.VT") << "baud=3000000\nstatus=on\n";
  TestMachine m;
  m.line().max_bps = 2000000;
  std::string box;
  m.on_wait = [&] {
    for (int r = 2; r <= 25 && box.empty(); ++r)
      if (m.row_text(r).find("refused") != std::string::npos) box = m.row_text(r);
  };
  for (uint32_t t = 1; t < 200; t += 20) m.key(keys::kEnter, t);
  Context ctx(m);
  int status = -1;
  ASSERT_TRUE(startup(ctx, (dir / "HOST.VT").string(), status));
  EXPECT_NE(box.find("3000000 bit/s refused (Invalid argument); stays at 1200"), std::string::npos)
      << box;
  EXPECT_EQ(ctx.settings.speed_bps, 1200u);
  EXPECT_EQ(m.uart(0)->format().bits_per_second, 1200);
  EXPECT_EQ(m.row_text(1).substr(32, 15), "COM1 1200 8N1  ");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace orn
