// The Settings pull-down and its dialogs driven by scripted keys: the
// cycles, the skipped fields, when values are stored, the line applied on
// Esc only, and Make Config File's names, phone list and save.
#include "ui/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "config/config_load.h"
#include "config/config_state.h"
#include "terminal/terminal_state.h"
#include "tests/config/scratch.h"
#include "tests/support/fixture.h"
#include "tests/support/full_disk.h"
#include "ui/settings_edit.h"
#include "ui/window_state.h"

namespace orn {
namespace {

using keys::kAltS, keys::kCtrlU, keys::kDown, keys::kEnter, keys::kEsc, keys::kKeypadEnter,
    keys::kRight, keys::kShiftTab, keys::kTab, keys::kUp;

// One key a tick: the BIOS buffer holds only 15.
void press(TestMachine& m, const std::vector<KeyCode>& keys) {
  uint32_t t = m.tick_count();
  for (KeyCode k : keys) {
    // Keypad Enter comes from the Enter key's scan code.
    if (k == keys::kKeypadEnter)
      m.key_event(KeyEvent{0x1C, k}, ++t);
    else
      m.key(k, ++t);
  }
}

std::vector<KeyCode> repeat(KeyCode k, int n) { return std::vector<KeyCode>(n, k); }
std::vector<KeyCode> operator+(std::vector<KeyCode> a, const std::vector<KeyCode>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The Terminal dialog's fields, from the top: Down n times, then one step.
struct TerminalCase {
  int downs;
  int printers;
  bool mono;
  std::function<bool(const Context&)> check;
  const char* what;
};

TEST(TerminalDialog, EachFieldStepsItsSetting) {
  using C = const Context&;
  const TerminalCase cases[] = {
      {0, 0, false, [](C c) { return c.kbd.keypad_application == 1; }, "keypad"},
      {1, 0, false, [](C c) { return c.kbd.cursor_keys_application == 1; }, "cursor keys"},
      {2, 0, false, [](C c) { return c.settings.backspace_code == 0x08; }, "backspace"},
      {3, 0, false, [](C c) { return c.settings.enter_code == 0x0A; }, "enter"},
      {4, 0, false, [](C c) { return c.settings.bell_on == 0; }, "bell"},
      {6, 0, false, [](C c) { return c.kbd.local_echo == 1; }, "echo"},
      {7, 0, false, [](C c) { return c.settings.timestamps == kStampScreen; }, "time stamps"},
      {8, 0, false, [](C c) { return c.settings.dial_pulse == 1; }, "no printer: dial method"},
      {8, 1, false, [](C c) { return c.printer.auto_print == 1; }, "printer: autoprint"},
      {9, 1, false, [](C c) { return c.printer.print_control == 1; }, "printer: printcontrol"},
      {9, 0, false, [](C c) { return c.settings.cursor_start_line == 6; }, "shape, colour"},
      {9, 0, true, [](C c) { return c.settings.cursor_start_line == 11; }, "shape, mono"},
      {10, 0, false, [](C c) { return c.settings.terminal_level == 52; }, "VT200 wraps to VT52"},
      {11, 0, false, [](C c) { return c.charsets.g_sets[0] == kSetGraphics; }, "GRAPHIC"},
      {-1, 0, false, [](C c) { return c.settings.utf8 == 1; }, "Up wraps to UTF-8"},
      {-2, 0, false, [](C c) { return c.settings.bold_colour == 2; }, "Up twice: Bold"},
      {-2, 1, true, [](C c) { return c.settings.bold_colour == 0; }, "mono: no colour"},
  };
  for (const TerminalCase& c : cases) {
    test::Session s(1, c.printers, c.mono);
    s.ctx.printer_count = static_cast<uint16_t>(c.printers);
    s.open_line();
    std::vector<KeyCode> keys = c.downs < 0 ? repeat(kUp, -c.downs) : repeat(kDown, c.downs);
    press(s.machine, keys + std::vector<KeyCode>{keys::kKeypadPlus, kDown, kEsc});
    terminal_dialog(s.ctx);
    EXPECT_TRUE(c.check(s.ctx)) << c.what;
  }
}

TEST(TerminalDialog, CharacterSetAndColoursApplyOnLeavingAndClosing) {
  test::Session s;
  s.open_line();
  // Character Set (AutoPrint and PrintControl are passed over): ASCII ->
  // GRAPHIC -> NRC -> IBM, then leave with Esc.
  press(s.machine, repeat(kDown, 11) + repeat(keys::kKeypadPlus, 3) + std::vector<KeyCode>{kEsc});
  terminal_dialog(s.ctx);
  EXPECT_EQ(s.ctx.settings.dec_charset, 0);
  EXPECT_EQ(s.ctx.charsets.g_sets[0], kSetAscii);
  // Normal GREEN, Bold GREEN: the same colour means no bold colour.
  press(s.machine, repeat(kDown, 12) +
                       std::vector<KeyCode>{keys::kKeypadPlus, kDown, keys::kKeypadPlus, kEsc});
  terminal_dialog(s.ctx);
  EXPECT_EQ(s.ctx.settings.fore_colour, 2);
  EXPECT_EQ(s.ctx.settings.bold_colour, 0);
  EXPECT_EQ(s.ctx.term.text_fg, 2) << "new text takes the colour";
}

TEST(CommunicationsDialog, CyclesStoredOnLeavingAndWrapping) {
  test::Session s(2);
  s.open_line();
  s.ctx.settings.speed_bps = 19200;
  // Baud: Shift-Tab from Comm Port wraps to it; 19200 -> 38400 -> 57600 ->
  // 115200 -> 230400.
  press(s.machine, std::vector<KeyCode>{kShiftTab, keys::kKeypadPlus, keys::kKeypadPlus} +
                       std::vector<KeyCode>{kEsc});
  communications_dialog(s.ctx);
  EXPECT_EQ(s.ctx.settings.speed_bps, 57600u);
  press(s.machine, std::vector<KeyCode>{kShiftTab, kKeypadEnter, kKeypadEnter, kTab});
  communications_dialog(s.ctx);
  EXPECT_EQ(s.ctx.settings.speed_bps, 230400u) << "Tab from Baud Rate stores it";
  // Tab from Baud Rate goes to Comm Port.
  press(s.machine, std::vector<KeyCode>{kUp, kTab, keys::kKeypadPlus, kEsc});
  communications_dialog(s.ctx);
  EXPECT_EQ(s.ctx.config.pending_port, kCom2Base);
  EXPECT_EQ(s.ctx.settings.port_base, kCom1Base) << "only apply_line moves the port";
  // Word length, stop bits, parity, flow.
  press(s.machine,
        std::vector<KeyCode>{kDown, keys::kKeypadPlus, kDown, keys::kKeypadPlus, kDown,
                             keys::kKeypadPlus, kDown, keys::kKeypadPlus, keys::kKeypadPlus, kEsc});
  communications_dialog(s.ctx);
  EXPECT_EQ(s.ctx.settings.flow_cts, 1);
  EXPECT_EQ(s.ctx.settings.word_length_code, 0) << "8 wraps to 5";
  EXPECT_EQ(s.ctx.settings.stop_bits_code, 1);
  EXPECT_EQ(s.ctx.settings.parity_code, 3);
}

// Without a keypad a value still steps: Enter and Space do what keypad +
// does.
TEST(CommunicationsDialog, EnterAndSpaceStepAValue) {
  for (KeyCode k : {kEnter, keys::kSpace, kKeypadEnter}) {
    test::Session s;
    s.open_line();
    s.ctx.settings.speed_bps = 1200;
    press(s.machine, {kShiftTab, k, k, kEsc});
    communications_dialog(s.ctx);
    EXPECT_EQ(s.ctx.settings.speed_bps, 4800u) << "key " << std::hex << k;
  }
}

// The keys of a typed number, as the keyboard gives them.
std::vector<KeyCode> digits(const std::string& text) {
  std::vector<KeyCode> k;
  for (char c : text) k.push_back(static_cast<KeyCode>(((c == '0' ? 0x0B : c - '0' + 1) << 8) | c));
  return k;
}

// Baud Rate steps through the common rates (from a rate not among them to
// the next above) and takes any rate typed into its box; a bad one is
// refused in a box and the speed stays.
TEST(CommunicationsDialog, BaudRateStepsAndTakesATypedRate) {
  const KeyCode kPlus = keys::kKeypadPlus, kBs = keys::kBackspace;
  struct Case {
    const char* name;
    uint32_t before;
    std::vector<KeyCode> keys;  // in the Baud Rate field
    uint32_t after;
    const char* shown;  // the box after the keys, before Esc
    bool refused;
  } cases[] = {
      {"step", 115200, {kPlus}, 230400, " 230400", false},
      {"step to the top", 3000000, {kPlus}, 4000000, "4000000", false},
      {"wrap", 4000000, {kPlus}, 300, "    300", false},
      {"uncommon to the next", 1234567, {kPlus}, 1500000, "1500000", false},
      {"typed, Enter", 9600, digits("1500000") + std::vector<KeyCode>{kEnter}, 1500000, "1500000",
       false},
      {"typed, Tab leaves with it", 9600, digits("250000") + std::vector<KeyCode>{kTab}, 250000,
       nullptr, false},
      {"typed, Esc takes it", 9600, digits("921600"), 921600, "921600 ", false},
      {"Backspace", 9600, digits("7600") + std::vector<KeyCode>{kBs, kBs, kBs} + digits("6800"),
       76800, "76800  ", false},
      {"no more than 7 digits", 9600, digits("40000009") + std::vector<KeyCode>{kEnter}, 4000000,
       "4000000", false},
      {"typed 600", 9600, digits("600") + std::vector<KeyCode>{kEnter}, 600, "    600", false},
      {"too slow", 9600, digits("49") + std::vector<KeyCode>{kEnter, kEnter}, 9600, "   9600",
       true},
      {"too fast", 9600, digits("4000001") + std::vector<KeyCode>{kEnter, kEnter}, 9600, "   9600",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Session s;
    s.open_line();
    s.ctx.settings.speed_bps = c.before;
    bool refused = false;
    std::string box;
    s.machine.on_wait = [&] {
      for (int r = 1; r <= 25; ++r)
        if (s.machine.row_text(r).find("Baud Rate: a speed from 50 to 4000000") !=
            std::string::npos)
          refused = true;
      box = s.machine.row_text(14).substr(53, 7);
    };
    // Esc after a while, so the box is seen as the keys left it.
    std::vector<KeyCode> keys = std::vector<KeyCode>{kShiftTab} + c.keys;
    press(s.machine, keys);
    s.machine.key(kEsc, s.machine.tick_count() + static_cast<uint32_t>(keys.size()) + 20);
    communications_dialog(s.ctx);
    EXPECT_EQ(s.ctx.settings.speed_bps, c.after);
    EXPECT_EQ(refused, c.refused);
    if (c.shown) EXPECT_EQ(box, c.shown);
  }
}

TEST(CommunicationsDialog, ComTwoWithoutALineSaysSoAndKeepsComOne) {
  test::Session s;  // one port only
  s.open_line();
  bool shown = false;
  s.machine.on_wait = [&] {
    for (int r = 1; r <= 25; ++r)
      if (s.machine.row_text(r).find("There Is No Line On COM2") != std::string::npos) shown = true;
  };
  press(s.machine, {keys::kKeypadPlus, ' ', kEsc});
  communications_dialog(s.ctx);
  EXPECT_TRUE(shown);
  EXPECT_EQ(s.ctx.config.pending_port, kCom1Base);
  EXPECT_GE(s.machine.beeps, 1);
}

TEST(SettingsMenu, EscAppliesTheLineRightDoesNot) {
  for (bool esc : {true, false}) {
    test::Session s;
    s.open_line();
    uint16_t before = s.machine.uart(0)->divisor();
    // C opens Communications; Up to Baud Rate, one step, Esc; then leave.
    press(s.machine, {0x2E63, kUp, keys::kKeypadPlus, kEsc, esc ? kEsc : kRight});
    KeyCode r = settings_menu(s.ctx);
    EXPECT_EQ(r, esc ? 0 : keys::kAltM);
    EXPECT_EQ(s.ctx.settings.speed_bps, 2400u);
    EXPECT_EQ(s.machine.uart(0)->divisor(), esc ? speed_divisor(2400) : before) << esc;
  }
}

TEST(MakeConfig, FileNameRule) {
  const std::pair<const char*, const char*> cases[] = {
      {"host.cfg", "host.VT"}, {"host", "host.VT"},         {"a.b.c", "a.VT"},
      {"../x", "../x.VT"},     {"dir.d/h.1", "dir.d/h.VT"}, {"C:\\v\\h", "C:\\v\\h.VT"},
      {"Campus", "Campus.VT"}, {"campus.vt", "campus.vt"},  {"HOME.Vt", "HOME.Vt"},
      {"x.vtx", "x.VT"},       {"a.vt.b", "a.VT"},
  };
  for (const auto& [typed, want] : cases) EXPECT_EQ(config_file_name(typed), want) << typed;
}

using MakeConfigFile = test::ScratchDir;

TEST_F(MakeConfigFile, EditsTheTextsAndPhonesThenSaves) {
  test::Session s;
  s.open_line();
  s.ctx.settings.status_line_on = 1;
  for (int i = 0; i < 4; ++i)
    set_text(s.ctx.settings.phone_numbers[i], ("n" + std::to_string(i)).c_str());
  std::vector<KeyCode> keys;
  auto type = [&](const std::string& t) {
    for (char c : t) keys.push_back(static_cast<KeyCode>(static_cast<uint8_t>(c)));
    keys.push_back(kEnter);
  };
  type("lab.cfg");
  type("LabHost");
  type("login.scr");
  type("ATZ");
  keys.push_back(kTab);    // phone 1 kept
  keys.push_back(kCtrlU);  // phone 2 emptied: 3 and 4 move up, the new 2 is edited
  keys.push_back(kEnter);
  keys.push_back(kTab);    // n2 kept
  keys.push_back(kEnter);  // n3 kept
  keys.push_back(kEnter);  // empty 4th: the page ends; page 2 is never shown
  keys.push_back('y');
  press(s.machine, keys);
  make_config_file(s.ctx);
  EXPECT_STREQ(s.ctx.config_path, "lab.VT");
  EXPECT_STREQ(s.ctx.settings.system_name, "LabHost");
  EXPECT_STREQ(s.ctx.settings.login_file, "login.scr");
  EXPECT_STREQ(s.ctx.settings.phone_numbers[1], "n2");
  EXPECT_STREQ(s.ctx.settings.phone_numbers[2], "n3");
  EXPECT_EQ(s.ctx.settings.phone_numbers[3][0], 0);
  EXPECT_FALSE(std::filesystem::exists("LAB.VT"));
  std::string text = read("lab.VT");
  EXPECT_NE(text.find("login=login.scr\n"), std::string::npos) << text;
  EXPECT_NE(text.find("name=LabHost\nphone=n0\nphone=n2\nphone=n3\ndialwait="), std::string::npos)
      << text;
  EXPECT_NE(text.find("init=ATZ\n"), std::string::npos);
  EXPECT_EQ(s.machine.row_text(1).substr(71, 8), "LabHost ");
}

// A line given on the command line (or the default shell) is not in the
// configuration being edited; the file must still name it, or starting
// from it later opens another host.
TEST_F(MakeConfigFile, WritesTheLineThePortIsOnHoweverItWasOpened) {
  test::Session s;
  s.open_line();
  s.machine.line_specs[0] = "tcp:host.example:2323";  // as --com1 left it
  std::strcpy(s.ctx.config_path, "HOST.VT");
  ASSERT_TRUE(save_configuration(s.ctx));
  EXPECT_NE(read("HOST.VT").find("line=tcp:host.example:2323\n"), std::string::npos)
      << read("HOST.VT");
}

TEST_F(MakeConfigFile, EscInATextSavesNothingAndAFailedSaveSaysSo) {
  test::Session s;
  s.open_line();
  set_text(s.ctx.config_path, "KEEP.VT");
  press(s.machine, {'x', kEnter, kEsc});
  make_config_file(s.ctx);
  EXPECT_FALSE(std::filesystem::exists("KEEP.VT"));
  EXPECT_FALSE(std::filesystem::exists("X.VT"));

  std::filesystem::create_directory("BUSY.VT");
  set_text(s.ctx.config_path, "BUSY.VT");
  std::string shown;
  s.machine.on_wait = [&] {
    for (int r = 5; r <= 11; ++r)
      if (s.machine.row_text(r).find("Unable to save BUSY.VT: a directory") != std::string::npos)
        shown = "yes";
  };
  press(s.machine, {kTab, kTab, kTab, kTab, kEsc, 'y', ' '});
  make_config_file(s.ctx);
  EXPECT_EQ(shown, "yes");
  EXPECT_TRUE(std::filesystem::is_directory("BUSY.VT"));
}

// A plain name the current folder does not take (here a folder holds the
// name, which even root cannot replace) is offered the user's
// configuration folder, made when missing; only Y saves there.
TEST_F(MakeConfigFile, ACurrentFolderThatRefusesOffersTheUserFolder) {
  namespace fs = std::filesystem;
  struct Case {
    const char* why;
    const char* name;
    bool vtdir_set;
    KeyCode answer;  // to the offer; 0: no offer is expected
    bool saved_there;
  };
  const Case cases[] = {
      {"yes", "BUSY.VT", false, 'y', true},
      {"no", "BUSY.VT", false, 'n', false},
      {"VT_DIR set", "BUSY.VT", true, 0, false},
      {"a name with its own folder", "sub/BUSY.VT", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    fs::remove_all("home");
    fs::create_directories(fs::path(c.name));  // the name is taken by a folder
    test::Session s;
    s.open_line();
    s.machine.env = {{"HOME", (dir / "home").string()}};
    s.ctx.config.user_dir = (dir / "home/.config/orn").string();
    if (c.vtdir_set) s.ctx.vtdir = (dir / "vt").string();
    set_text(s.ctx.config_path, c.name);
    std::string shown;
    s.machine.on_wait = [&] {
      for (int r = 5; r <= 11; ++r) shown += s.machine.row_text(r);
    };
    press(s.machine, {kTab, kTab, kTab, kTab, kEsc, 'y'});
    // A message box drops keys typed before it shows: these come later.
    std::vector<KeyCode> later = {' '};
    if (c.answer) later.push_back(c.answer);
    if (c.saved_there) later.push_back(' ');  // "Saved as"
    uint32_t t = s.machine.tick_count();
    for (KeyCode k : later) s.machine.key(k, t += 100);
    make_config_file(s.ctx);
    std::string there = s.ctx.config.user_dir + "/BUSY.VT";
    EXPECT_EQ(shown.find("Save in ~/.config/orn (Y/N)") != std::string::npos, c.answer != 0)
        << shown;
    EXPECT_EQ(fs::exists(there), c.saved_there);
    EXPECT_EQ(std::string(s.ctx.config_path), c.saved_there ? there : c.name);
    if (c.saved_there) {
      EXPECT_NE(shown.find("Saved as ~/.config/orn/BUSY.VT"), std::string::npos) << shown;
      EXPECT_EQ(fs::status(s.ctx.config.user_dir).permissions() & fs::perms::all,
                fs::perms::owner_all);
      EXPECT_NE(read(there).find("name="), std::string::npos);
    }
  }
}

// Enter through every pre-filled field saves what was shown, and the
// session keeps its name.
TEST_F(MakeConfigFile, EnterThroughPreFilledFieldsKeepsThem) {
  test::Session s;
  s.open_line();
  s.ctx.settings.status_line_on = 1;
  set_text(s.ctx.config_path, "LAB.VT");
  set_text(s.ctx.settings.system_name, "LabHost");
  set_text(s.ctx.settings.login_file, "login.scr");
  set_text(s.ctx.settings.modem_init, "ATZ");
  set_text(s.ctx.settings.phone_numbers[0], "555-1234");
  set_text(s.ctx.settings.phone_numbers[1], "tcp:lab:23");
  press(s.machine, {kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, 'y'});
  make_config_file(s.ctx);
  EXPECT_STREQ(s.ctx.config_path, "LAB.VT");
  EXPECT_STREQ(s.ctx.settings.system_name, "LabHost");
  EXPECT_STREQ(s.ctx.settings.login_file, "login.scr");
  EXPECT_STREQ(s.ctx.settings.modem_init, "ATZ");
  EXPECT_STREQ(s.ctx.settings.phone_numbers[0], "555-1234");
  EXPECT_STREQ(s.ctx.settings.phone_numbers[1], "tcp:lab:23");
  std::string text = read("LAB.VT");
  EXPECT_NE(text.find("name=LabHost\nphone=555-1234\nphone=tcp:lab:23\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("init=ATZ\n"), std::string::npos) << text;
  EXPECT_EQ(s.machine.row_text(1).substr(71, 8), "LabHost ");
}

// A key that only beeps or moves the cursor within the text does not
// touch a field: Enter after it keeps what was there.
TEST_F(MakeConfigFile, MovesAndBeepsThenEnterKeepPreFilledFields) {
  test::Session s;
  s.open_line();
  set_text(s.ctx.config_path, "LAB.VT");
  set_text(s.ctx.settings.system_name, "Campus host");
  set_text(s.ctx.settings.login_file, "login.scr");
  set_text(s.ctx.settings.modem_init, "ATZ");
  set_text(s.ctx.settings.phone_numbers[0], "555-1234");
  set_text(s.ctx.settings.phone_numbers[1], "555-9876");
  press(s.machine, {keys::kEnd, kEnter,                  // file name
                    keys::kUp, kEnter,                   // system name
                    keys::kLeft, kEnter,                 // login file
                    keys::kRight, keys::kRight, kEnter,  // modem init
                    keys::kDown, kEnter,                 // phone 1
                    keys::kPgDn, kEnter, kEnter, 'y'});  // phone 2, the empty 3rd
  make_config_file(s.ctx);
  EXPECT_STREQ(s.ctx.config_path, "LAB.VT");
  EXPECT_STREQ(s.ctx.settings.system_name, "Campus host");
  EXPECT_STREQ(s.ctx.settings.login_file, "login.scr");
  EXPECT_STREQ(s.ctx.settings.modem_init, "ATZ");
  EXPECT_STREQ(s.ctx.settings.phone_numbers[0], "555-1234");
  EXPECT_STREQ(s.ctx.settings.phone_numbers[1], "555-9876");
}

// Names as long as a file name and the system name's 20 characters are
// kept whole through the boxes of 32 columns and the file.
TEST_F(MakeConfigFile, LongNamesAreKeptWhole) {
  test::Session s;
  s.open_line();
  const std::string file(200, 'f'), login = std::string(196, 'l') + ".scr";
  std::vector<KeyCode> keys;
  auto type = [&](const std::string& t) {
    for (char c : t) keys.push_back(static_cast<KeyCode>(static_cast<uint8_t>(c)));
    keys.push_back(kEnter);
  };
  type(file);
  type("Campus host of the lab");  // 22: the last two beep
  type(login);
  type("");
  keys.push_back(kEnter);  // no phone numbers
  keys.push_back('y');
  press(s.machine, keys);
  make_config_file(s.ctx);
  EXPECT_EQ(std::string(s.ctx.config_path), file + ".VT");
  EXPECT_STREQ(s.ctx.settings.system_name, "Campus host of the l");
  EXPECT_EQ(std::string(s.ctx.settings.login_file), login);
  std::string text = read(file + ".VT");
  EXPECT_NE(text.find("name=Campus host of the l\n"), std::string::npos) << text;
  EXPECT_NE(text.find("login=" + login + "\n"), std::string::npos) << text;
  EXPECT_EQ(s.machine.beeps, 2);
}

// The session screen file's name as the login file would have Suspend
// overwrite the script and Exit remove it: refused, and asked again.
TEST_F(MakeConfigFile, ALoginFileNamedAsTheSessionScreenIsAskedAgain) {
  test::Session s;
  s.open_line();
  set_text(s.ctx.config_path, "CAMPUS.VT");
  std::string shown, refused_box;
  bool told = false;
  s.machine.on_wait = [&] {
    std::string rows;
    for (int r = 5; r <= 11; ++r) rows += s.machine.row_text(r);
    shown += rows;
    if (rows.find("pick another") != std::string::npos)
      told = true;
    else if (told)
      refused_box += s.machine.row_text(15).substr(35, 32);
  };
  std::vector<KeyCode> keys = {kEnter, kEnter};
  for (char c : std::string("campus.scr")) keys.push_back(static_cast<uint8_t>(c));
  keys.push_back(kEnter);
  keys.push_back(' ');  // the message
  for (char c : std::string("campus.lgn")) keys.push_back(static_cast<uint8_t>(c));
  press(s.machine, keys + std::vector<KeyCode>{kEnter, kEnter, kEsc, 'y'});
  make_config_file(s.ctx);
  EXPECT_NE(shown.find("campus.scr is the session screen's name: pick another"), std::string::npos)
      << shown;
  EXPECT_STRCASEEQ(s.ctx.settings.login_file, "campus.lgn");
  // The refused name left the box before the name was asked again.
  EXPECT_EQ(refused_box.find(".scr"), std::string::npos) << refused_box;
  EXPECT_NE(read("CAMPUS.VT").find("login="), std::string::npos);
  EXPECT_EQ(read("CAMPUS.VT").find(".SCR"), std::string::npos) << read("CAMPUS.VT");
}

// On a full disk the save says so, and the old file stays whole.
TEST(MakeConfigFileFullDisk, SaysDiskFullAndKeepsTheOldFile) {
  test::FullDisk disk;
  if (!disk.ok()) GTEST_SKIP() << "a small tmpfs needs root";
  disk.put("HOST.VT", "name=Old\n");
  disk.fill();
  std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(disk.dir);
  test::Session s;
  s.open_line();
  set_text(s.ctx.config_path, "HOST.VT");
  std::string shown;
  s.machine.on_wait = [&] {
    for (int r = 5; r <= 11; ++r) shown += s.machine.row_text(r);
  };
  set_text(s.ctx.settings.system_name, "New");
  press(s.machine, {kEnter, kEnter, kEnter, kEnter, kEsc, 'y', ' '});
  make_config_file(s.ctx);
  std::filesystem::current_path(old);
  EXPECT_NE(shown.find("Unable to save HOST.VT: Disk Full"), std::string::npos) << shown;
  EXPECT_EQ(test::ScratchDir::read(disk.path("HOST.VT")), "name=Old\n");
}

TEST(FunctionKeys, EnterStoresEscKeepsWhatWasStored) {
  test::Session s;
  set_text(s.ctx.settings.function_keys[0], "old");
  set_text(s.ctx.settings.function_keys[1], "two");
  set_text(s.ctx.settings.function_keys[2], "three");
  press(s.machine, {'n', 'e', 'w', kEnter, kEnter, kCtrlU, kEnter, kEsc});
  function_keys_editor(s.ctx);
  EXPECT_STREQ(s.ctx.settings.function_keys[0], "new");
  EXPECT_STREQ(s.ctx.settings.function_keys[1], "two") << "Enter first keeps it";
  EXPECT_STREQ(s.ctx.settings.function_keys[2], "") << "Ctrl-U then Enter empties it";
  EXPECT_EQ(s.ctx.windows.open_count, 0);
}

}  // namespace
}  // namespace orn
