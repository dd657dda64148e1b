// Start-up and shutdown on the test machine: their order, what they hook
// and give back, and the configuration name rules.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/config_dir.h"
#include "config/config_state.h"
#include "core/program.h"
#include "platform/test_machine.h"
#include "serial/comm.h"
#include "serial/serial_state.h"
#include "ui/screen.h"

namespace orn {
namespace {

// Runs start-up, the splash screen, the configuration lookup and shutdown on a TestMachine, then
// reads the outcome from its vectors, UARTs and screen and from the Context. Time passes in ticks,
// and on_wait is called while the program waits, so a lambda there is how a test sees a screen
// that is gone again when the call returns. Vectors are read before startup, because startup
// replaces them, and shutdown is compared with those first values. Text rows count from 1, the
// cursor row from 0.
std::string page_text(TestMachine& m) {
  std::string s;
  for (int r = 1; r <= 25; ++r) s += m.row_text(r) + "\n";
  return s;
}

TEST(Startup, SplashThenClearedTerminalWithLineAndHooks) {
  TestMachine m;
  Context ctx(m);
  Vector bios_kbd = m.get_vector(kVecKeyboard);
  Vector bios_com1 = m.get_vector(kVecCom1);
  // Starts at -1 so that the 0 expected below can only come from startup itself.
  int status = -1;
  // The splash screen waits 16 quarters unless a key comes; this one comes
  // after 20 ticks and must be consumed.
  m.key(0x1E61, m.tick_count() + 20);
  // The key arrives after 20 ticks, well short of the 64 or more that 16 quarters take, so it is
  // the key that ends the splash screen.
  ASSERT_TRUE(startup(ctx, "", status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(m.get_vector(kVecKeyboard).fn, &keyboard_hook);
  EXPECT_EQ(ctx.saved_keyboard_vector, bios_kbd);
  EXPECT_EQ(m.get_vector(kVecCom1).fn, &comm_interrupt);
  EXPECT_EQ(ctx.serial.saved_vectors[0], bios_com1);
  // Bit 0 of the interrupt enable register is received data, so transmit, line status and modem
  // status interrupts stay off.
  EXPECT_EQ(m.uart(0)->ier(), 0x01);
  // 0x09 is DTR (0x01) plus OUT2 (0x08). On a PC, OUT2 lets the UART's interrupt through to the
  // IRQ line, so without it comm_interrupt would not run.
  EXPECT_EQ(m.uart(0)->mcr(), 0x09) << "DTR up, RTS off without CTS flow control";
  EXPECT_FALSE(m.cursor_hidden());
  EXPECT_EQ(m.cursor_row(), 1) << "terminal line 1 is screen row 2";
  EXPECT_EQ(m.row_text(1).substr(0, 29), " \xFE    File   Settings   Modem")
      << "without a configuration name the status line is on";
  for (int r = 2; r <= 25; ++r) EXPECT_EQ(m.row_text(r), std::string(80, ' ')) << r;
  KeyCode k;
  EXPECT_FALSE(m.key_ready(k)) << "the key that ended the splash screen is consumed";
}

TEST(Startup, SplashShowsFrameLogoTextAndVersion) {
  for (bool mono : {false, true}) {
    TestMachine m(1, 0, mono);
    Context ctx(m);
    // The splash screen is called without startup here, so the display type and the default
    // settings have to be set up first.
    detect_display(ctx);
    reset_settings(ctx.settings);
    std::string shown;
    uint8_t frame_attr = 0, text_attr = 0, logo_attr = 0;
    uint32_t t0 = m.tick_count();
    m.on_wait = [&] {
      // Takes one sample, more than 20 ticks in. Once shown is filled, later waits leave it alone,
      // so the text and the three attributes belong to the same screen.
      if (shown.empty() && m.tick_count() > t0 + 20) {
        shown = page_text(m);
        frame_attr = m.attr_at(1, 1);
        logo_attr = m.attr_at(6, 30);
        text_attr = m.attr_at(19, 20);
      }
    };
    splash_screen(ctx);
    ASSERT_FALSE(shown.empty());
    // shown begins with row 1, so its first character is the top left corner. The cast is needed
    // where char is signed: there 201 is held as -55 and would not compare equal.
    EXPECT_EQ(static_cast<uint8_t>(shown[0]), 201) << "double frame";
    EXPECT_NE(shown.find("ORN version " ORN_VERSION), std::string::npos);
    EXPECT_EQ(m.row_text(23).substr(16, 14 + 11), std::string(25, ' ')) << "cleared after";
    EXPECT_NE(shown.find('\xDB'), std::string::npos) << "logo in full blocks";
    EXPECT_NE(shown.find('\xB0'), std::string::npos) << "with a light-shade shadow";
    EXPECT_EQ(frame_attr, mono ? 0x07 : 0x04);
    EXPECT_EQ(logo_attr, mono ? 0x07 : 0x0B);
    EXPECT_EQ(text_attr, mono ? 0x07 : 0x0A);
    // A quarter of a second is about 4.5 ticks at 18.2 ticks a second. Counting 4 for each gives a
    // lower bound of 64 that rounding cannot miss.
    EXPECT_GE(m.tick_count() - t0, 16u * 4) << "16 quarters without a key";
  }
}

TEST(Startup, MissingConfigurationIsReportedAndCleared) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / "orn_cfg_test";
  fs::create_directories(dir);
  // The unnamed stream is destroyed at the end of the statement, so the file is written and closed
  // before the lookup starts.
  std::ofstream(dir / "HOST1.VT") << "BAUD=9600\n";
  TestMachine m;
  Context ctx(m);
  std::string tried, ambiguous;
  ctx.vtdir = dir.string();
  EXPECT_TRUE(resolve_config_name(ctx, "HOST1", tried, ambiguous)) << tried;
  EXPECT_EQ(std::string(ctx.config_path), dir.string() + "\\HOST1.VT");
  EXPECT_FALSE(resolve_config_name(ctx, "nothere", tried, ambiguous));
  EXPECT_EQ(tried, dir.string() + "\\nothere.VT");
  // The earlier lookup had filled config_path, so a failed one must empty it rather than leave
  // HOST1.VT in place.
  EXPECT_EQ(ctx.config_path[0], 0);
  // A name too long for the path field is not cut down to another file.
  fs::path old_dir = fs::current_path();
  fs::current_path(dir);
  // This file would match the 70-character name below if that were cut to 63 characters, which is
  // why the lookup has to fail although the file is in the current folder.
  std::ofstream(std::string(63, 'h')) << "name=cut\n";
  EXPECT_FALSE(resolve_config_name(ctx, std::string(70, 'h'), tried, ambiguous));
  fs::current_path(old_dir);
  EXPECT_FALSE(resolve_config_name(ctx, "odd.cfg", tried, ambiguous));
  EXPECT_EQ(tried, dir.string() + "\\odd.cfg") << "a name with a '.' is used unchanged";
  fs::remove_all(dir);
}

// The configuration named on the command line, in each case, against the
// files the current folder and VT_DIR hold.
TEST(Startup, ConfigurationNamesKeepTheirCaseAndFindAnother) {
  namespace fs = std::filesystem;
  struct Case {
    const char* why;
    std::vector<std::string> here, in_vtdir;
    std::string typed;
    std::string path;  // config_path afterwards (VTDIR\\ for the VT_DIR one); empty: none
    std::string ambiguous;
  };
  // An exact match wins over one in another case, and a single match in another case is accepted.
  // Two inexact matches in the current folder end the search: "campus" finds neither CAMPUS.VT nor
  // Campus.VT exactly, and the exact campus.VT in VT_DIR is not taken instead.
  const Case cases[] = {
      {"as typed", {"campus.VT"}, {}, "campus", "campus.VT", ""},
      {"saved in capitals", {"CAMPUS.VT"}, {}, "campus", "CAMPUS.VT", ""},
      {"saved in lower case, typed in capitals", {"campus.vt"}, {}, "CAMPUS.VT", "campus.vt", ""},
      {"the exact one of two", {"CAMPUS.VT", "campus.VT"}, {}, "campus", "campus.VT", ""},
      {"two, neither exact",
       {"CAMPUS.VT", "Campus.VT"},
       {"campus.VT"},
       "campus",
       "",
       "CAMPUS.VT or Campus.VT"},
      {"in VT_DIR in another case", {}, {"Campus.vt"}, "campus", "VTDIR\\Campus.vt", ""},
  };
  fs::path old_dir = fs::current_path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    fs::path dir = fs::temp_directory_path() / "orn_cfg_case";
    // Each case uses the same folder, and files left by a run that stopped early would count as
    // further matches.
    fs::remove_all(dir);
    fs::create_directories(dir / "vt");
    // The rows with two spellings need a file system that tells upper from lower case, otherwise
    // both names open one file.
    for (const std::string& n : c.here) std::ofstream(dir / n) << "name=x\n";
    for (const std::string& n : c.in_vtdir) std::ofstream(dir / "vt" / n) << "name=x\n";
    fs::current_path(dir);
    TestMachine m;
    Context ctx(m);
    ctx.vtdir = (dir / "vt").string();
    std::string tried, ambiguous;
    bool found = resolve_config_name(ctx, c.typed, tried, ambiguous);
    // Goes back before the checks and before the folder is removed, so the process never stands in
    // a deleted folder.
    fs::current_path(old_dir);
    std::string path = c.path;
    // The table cannot know the temporary path, so VTDIR stands for it: substr(5) keeps
    // "\Campus.vt" and the real folder goes in front.
    if (path.rfind("VTDIR", 0) == 0) path = ctx.vtdir + path.substr(5);
    EXPECT_EQ(found, !path.empty());
    EXPECT_EQ(std::string(ctx.config_path), path);
    EXPECT_EQ(ambiguous, c.ambiguous);
    fs::remove_all(dir);
  }
}

// Without VT_DIR a name not in the current folder is looked for in the
// user's configuration folder; VT_DIR, when set, is looked in instead.
TEST(Startup, ConfigurationNamesAreLookedForInTheUserFolderWithoutVtDir) {
  namespace fs = std::filesystem;
  struct Case {
    const char* why;
    std::vector<std::string> here, in_vtdir, in_user;
    bool vtdir_set;
    std::string typed;
    std::string path;  // config_path after (VTDIR\, USER/ for those folders); empty: none
    std::string tried;
  };
  const Case cases[] = {
      {"the user folder", {}, {}, {"lab.VT"}, false, "lab", "USER/lab.VT", ""},
      {"the current folder first", {"lab.VT"}, {}, {"lab.VT"}, false, "lab", "lab.VT", ""},
      {"in another case", {}, {}, {"LAB.VT"}, false, "lab", "USER/LAB.VT", ""},
      {"VT_DIR instead", {}, {"lab.VT"}, {"lab.VT"}, true, "lab", "VTDIR\\lab.VT", ""},
      {"VT_DIR set: not the user folder", {}, {}, {"lab.VT"}, true, "lab", "", "VTDIR\\lab.VT"},
      {"nowhere", {}, {}, {}, false, "lab", "", "USER/lab.VT"},
      {"an absolute name stays",
       {},
       {},
       {"lab.VT"},
       false,
       "/nonexistent/lab",
       "",
       "/nonexistent/lab.VT"},
  };
  fs::path old_dir = fs::current_path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    fs::path dir = fs::temp_directory_path() / ("orn_cfg_user_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "here");
    fs::create_directories(dir / "vt");
    fs::create_directories(dir / "home/.config/orn");
    for (const std::string& n : c.here) std::ofstream(dir / "here" / n) << "name=x\n";
    for (const std::string& n : c.in_vtdir) std::ofstream(dir / "vt" / n) << "name=x\n";
    for (const std::string& n : c.in_user)
      std::ofstream(dir / "home/.config/orn" / n) << "name=x\n";
    fs::current_path(dir / "here");
    TestMachine m;
    m.env = {{"HOME", (dir / "home").string()}};
    if (c.vtdir_set) m.env.push_back({"VT_DIR", (dir / "vt").string()});
    Context ctx(m);
    ctx.vtdir = m.getenv("VT_DIR");
    ctx.config.user_dir = user_config_dir(m);
    std::string tried, ambiguous;
    bool found = resolve_config_name(ctx, c.typed, tried, ambiguous);
    fs::current_path(old_dir);
    auto expand = [&](std::string p) {
      if (p.rfind("VTDIR", 0) == 0) p = (dir / "vt").string() + p.substr(5);
      if (p.rfind("USER", 0) == 0) p = (dir / "home/.config/orn").string() + p.substr(4);
      return p;
    };
    EXPECT_EQ(found, !c.path.empty());
    EXPECT_EQ(std::string(ctx.config_path), expand(c.path));
    if (!found) {
      EXPECT_EQ(tried, expand(c.tried));
    }
    fs::remove_all(dir);
  }
}

// `orn lab` from any folder loads ~/.config/orn/lab.VT.
TEST(Startup, LoadsANamedConfigurationFromTheUserFolder) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("orn_cfg_home_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "home/.config/orn");
  fs::create_directories(dir / "elsewhere");
  std::ofstream(dir / "home/.config/orn/lab.VT") << "name=Lab\n";
  fs::path old_dir = fs::current_path();
  fs::current_path(dir / "elsewhere");
  TestMachine m;
  m.env = {{"HOME", (dir / "home").string()}};
  Context ctx(m);
  int status;
  ASSERT_TRUE(startup(ctx, "lab", status));
  fs::current_path(old_dir);
  EXPECT_EQ(std::string(ctx.config_path), (dir / "home/.config/orn/lab.VT").string());
  EXPECT_STREQ(ctx.settings.system_name, "Lab");
  fs::remove_all(dir);
}

TEST(Startup, MissingConfigurationMessageBeepsAndPauses) {
  TestMachine m;
  Context ctx(m);
  int status;
  uint32_t t0 = m.tick_count();
  std::string shown;
  m.on_wait = [&] {
    // A blank row is still 80 spaces, so shown is filled at the first wait and the message must be
    // up by then.
    if (shown.empty()) shown = m.row_text(1) + m.row_text(2);
  };
  ASSERT_TRUE(startup(ctx, "nosuchhost", status));
  EXPECT_NE(shown.find("'nosuchhost.VT' Does Not Exist!"), std::string::npos) << shown;
  EXPECT_GE(m.beeps, 1);
  EXPECT_GE(m.tick_count() - t0, 36u) << "eight quarters of pause at least";
  EXPECT_STREQ(ctx.config_path, "DEFAULT.VT") << "the session falls back to the default";
}

// A name under which something other than a file stands is told for what
// it is, the first such name of those tried, and the session falls back to
// the default.
TEST(Startup, AConfigurationNameThatIsNoFileSaysWhatItIs) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    void (*plant)(const fs::path& where);  // puts something at `where`
    bool in_vtdir;
    std::string shown;
  };
  const Case cases[] = {
      {"a FIFO", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); }, false,
       "'P.VT': a FIFO, not a file"},
      {"a directory", [](const fs::path& p) { fs::create_directory(p); }, false,
       "'P.VT': a directory"},
      {"a link to a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, false,
       "'P.VT': a device, not a file"},
      {"a link that leads nowhere",
       [](const fs::path& p) { fs::create_symlink(p.string() + ".gone", p); }, false,
       "'P.VT': a link that leads nowhere"},
      {"a FIFO in VT_DIR only", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); }, true,
       "vt\\P.VT': a FIFO, not a file"},
      {"nothing", [](const fs::path&) {}, false, "Does Not Exist!"},
  };
  fs::path old_dir = fs::current_path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dir = fs::temp_directory_path() / "orn_cfg_kind";
    fs::remove_all(dir);
    fs::create_directories(dir / "vt");
    c.plant((c.in_vtdir ? dir / "vt" : dir) / "P.VT");
    fs::current_path(dir);
    TestMachine m;
    Context ctx(m);
    m.env.emplace_back("VT_DIR", (dir / "vt").string());
    int status;
    std::string shown;
    m.on_wait = [&] {
      if (shown.empty()) shown = m.row_text(1) + m.row_text(2);
    };
    EXPECT_TRUE(startup(ctx, "P", status));
    fs::current_path(old_dir);
    EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
    EXPECT_STREQ(ctx.config_path, "DEFAULT.VT");
    fs::remove_all(dir);
  }
}

TEST(Shutdown, GivesBackPortsVectorsAndDisplay) {
  for (int suspend : {0, 1}) {
    TestMachine m(2);
    Context ctx(m);
    Vector bios_kbd = m.get_vector(kVecKeyboard);
    Vector bios1 = m.get_vector(kVecCom1), bios2 = m.get_vector(kVecCom2);
    int status;
    ASSERT_TRUE(startup(ctx, "", status));
    // Brings the second port into use as well, so that shutdown has two vectors and two IRQs to
    // give back.
    comm_switch_port(ctx, kCom2Base);
    // The two are opposites: suspend 1 means drop_dtr_on_exit 0, and DTR then stays up on both
    // ports. With suspend 0 both drop it.
    ctx.drop_dtr_on_exit = suspend ? 0 : 1;
    m.uart(0)->record_writes = m.uart(1)->record_writes = true;
    shutdown(ctx);
    EXPECT_EQ(m.get_vector(kVecKeyboard), bios_kbd);
    EXPECT_EQ(m.get_vector(kVecCom1), bios1);
    EXPECT_EQ(m.get_vector(kVecCom2), bios2);
    // In the interrupt controller's mask a set bit blocks its IRQ. 0x18 is bits 3 and 4, the IRQs
    // of COM2 and COM1.
    EXPECT_EQ(m.pic_mask() & 0x18, 0x18) << "both IRQs masked again";
    for (int i = 0; i < 2; ++i) {
      Uart8250& u = *m.uart(i);
      EXPECT_EQ(u.ier(), 0);
      EXPECT_EQ(u.dtr(), suspend == 1) << "port " << i << " suspend " << suspend;
    }
    EXPECT_EQ(m.line(0).kept_dtr, suspend == 1);
    EXPECT_EQ(ctx.serial.ring.allocated(), false);
    EXPECT_TRUE(m.blink()) << "blink given back";
    EXPECT_EQ(m.cursor_row(), 23);
    EXPECT_EQ(m.cursor_col(), 0);
  }
}

TEST(Shutdown, SecondPortUntouchedWhenItsIrqWasNeverEnabled) {
  TestMachine m(2);
  Context ctx(m);
  int status;
  ASSERT_TRUE(startup(ctx, "", status));
  // Recording starts after startup, so only what shutdown writes is counted.
  m.uart(1)->record_writes = true;
  shutdown(ctx);
  EXPECT_TRUE(m.uart(1)->writes.empty());
}

}  // namespace
}  // namespace orn
