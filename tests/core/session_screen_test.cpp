// The session screen file: its name, its layout, and save / restore.
#include "core/session_screen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/program.h"
#include "terminal/terminal_state.h"
#include "tests/support/fixture.h"
#include "tests/support/full_disk.h"

namespace orn {
namespace {

namespace fs = std::filesystem;

// Runs each test in a scratch directory: the file lives in the current one.
struct InScratchDir : ::testing::Test {
  void SetUp() override {
    old = fs::current_path();
    // The process id keeps test processes that run at the same time out of each other's directory.
    dir = fs::temp_directory_path() / ("orn_scr_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  // Steps out of the directory before removing it, so that the process is not left in one that no
  // longer exists.
  void TearDown() override {
    fs::current_path(old);
    fs::remove_all(dir);
  }
  fs::path old, dir;
};

// The name is what follows the last slash, backslash or colon, cut at its first dot or space and
// put in upper case: "a:b.c.d" gives "b.c.d", then "b", then B.SCR.
TEST(SessionScreenName, FromTheConfigurationPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\COMM\\host1.vt", "HOST1.SCR"}, {"x.vt", "X.SCR"},           {"a:b.c.d", "B.SCR"},
      {"dir/sub/Mixed.VT", "MIXED.SCR"},   {"two words.vt", "TWO.SCR"},
  };
  for (auto [path, name] : cases) EXPECT_EQ(session_screen_name(path), name) << path;
}

using SessionScreen = InScratchDir;

TEST_F(SessionScreen, SuspendSavesAndTheNextStartRestores) {
  std::string image;
  {
    // The first session lives in this block, so it has ended before the second one restores; only
    // the file and the copied image carry over.
    test::Session s;
    s.open_line();
    s.receive("\x1b[5;7Hhello");
    main_loop(s.ctx);
    s.ctx.kbd.keypad_application = 1;
    s.ctx.drop_dtr_on_exit = 0;
    save_session_screen(s.ctx, "C:\\COMM\\host1.vt");
    // A cell is two bytes, character and attribute, so 160 bytes skip the status row and the 24
    // rows below it take 24 * 160 = 3840.
    image.assign(reinterpret_cast<char*>(s.machine.video()) + 160, 3840);
  }
  std::ifstream f("HOST1.SCR", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 3846u);
  EXPECT_EQ(bytes.substr(0, 6), std::string("\x05\x00\x0C\x00\x00\x01", 6));
  EXPECT_EQ(bytes.substr(6), image);

  test::Session s;
  // Another directory and another case still lead to HOST1.SCR in the current directory.
  std::strcpy(s.ctx.config_path, "other\\HOST1.VT");
  EXPECT_EQ(restore_session_screen(s.ctx), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s.machine.video()) + 160, 3840), image);
  int line, col;
  get_cursor(s.ctx, line, col);
  EXPECT_EQ(line, 5);
  EXPECT_EQ(col, 12);
  EXPECT_EQ(s.ctx.kbd.keypad_application, 1);
  EXPECT_EQ(s.ctx.kbd.cursor_keys_application, 0);
  EXPECT_TRUE(fs::exists("HOST1.SCR")) << "kept until a later shutdown";
}

TEST_F(SessionScreen, FlagWordAndExitRemovesTheFile) {
  // Any bit in a flag byte turns its mode on, not just the lowest: 0x8000 sets the keypad mode
  // alone, and 0x0040 the cursor key mode alone.
  for (unsigned flags : {0x0101u, 0x0000u, 0x8000u, 0x0040u}) {
    std::string bytes(3846, ' ');
    bytes[0] = 2, bytes[1] = 0, bytes[2] = 3, bytes[3] = 0;
    bytes[4] = static_cast<char>(flags & 0xFF), bytes[5] = static_cast<char>(flags >> 8);
    std::ofstream("X.SCR", std::ios::binary) << bytes;
    test::Session s;
    std::strcpy(s.ctx.config_path, "x.vt");
    ASSERT_EQ(restore_session_screen(s.ctx), 1);
    EXPECT_EQ(s.ctx.kbd.keypad_application, (flags & 0xFF00) ? 1 : 0) << flags;
    EXPECT_EQ(s.ctx.kbd.cursor_keys_application, (flags & 0xFF) ? 1 : 0) << flags;
    // This setting decides what save_session_screen does: 1 removes the file, as at Exit, and 0
    // writes it, as at Suspend.
    s.ctx.drop_dtr_on_exit = 1;
    save_session_screen(s.ctx, "x.vt");
    EXPECT_FALSE(fs::exists("X.SCR"));
  }
}

// A session screen as Suspend writes it: the cursor at (line, col).
std::string screen_file(int line, int col, char fill = ' ') {
  // The high bytes of line and column stay 0, so both must be below 256. The fill goes into
  // characters and attributes alike.
  std::string bytes(3846, fill);
  bytes[0] = static_cast<char>(line), bytes[1] = 0, bytes[2] = static_cast<char>(col);
  bytes[3] = 0, bytes[4] = 0, bytes[5] = 0;
  return bytes;
}

TEST_F(SessionScreen, MissingFileAndCursorOutOfRange) {
  test::Session s;
  std::strcpy(s.ctx.config_path, "none.vt");
  // Byte 200 is 40 bytes past the status row's 160, the character of row 2, column 21. The mark
  // shows whether the area was cleared.
  s.machine.video()[200] = 'Q';
  EXPECT_EQ(restore_session_screen(s.ctx), 0);
  EXPECT_EQ(s.machine.video()[200], ' ') << "a missing file clears the terminal area";
  // A cursor out of range in the file is kept inside the terminal area.
  std::ofstream("BAD.SCR", std::ios::binary) << screen_file(0x63, 0xC8);
  std::strcpy(s.ctx.config_path, "bad.vt");
  EXPECT_EQ(restore_session_screen(s.ctx), 1);
  int line, col;
  get_cursor(s.ctx, line, col);
  // 0x63 is 99 and 0xC8 is 200; each is held to the last line and column, 24 and 80.
  EXPECT_EQ(line, 24);
  EXPECT_EQ(col, 80);
}

// A file of the screen's name that Suspend did not write (a login script
// given that name, a file of another size) is the user's: never painted,
// replaced by Suspend nor removed at Exit.
TEST_F(SessionScreen, AFileThatIsNotASessionScreenIsLeftAlone) {
  // One case below pads this script to 3846 bytes, so a check of the size alone would take it for
  // a screen.
  std::string script = "wait 20 \"login:\"\r\ntype \"me^M\"\r\n";
  const std::pair<const char*, std::string> kinds[] = {
      {"a short login script", script},
      {"a script of the screen's size", (script + std::string(3846, ' ')).substr(0, 3846)},
      {"an empty file", ""},
      {"a screen one byte short", screen_file(1, 1).substr(1)},
      {"a screen one byte long", screen_file(1, 1) + "x"},
  };
  for (const auto& [what, bytes] : kinds) {
    SCOPED_TRACE(what);
    std::ofstream("X.SCR", std::ios::binary) << bytes;
    test::Session s;
    std::string shown;
    // Every wait adds all 25 rows, so a message is found even if it is gone again when the call
    // returns.
    s.machine.on_wait = [&] {
      for (int r = 1; r <= 25; ++r) shown += s.machine.row_text(r);
    };
    std::strcpy(s.ctx.config_path, "x.vt");
    s.machine.video()[200] = 'Q';
    EXPECT_EQ(restore_session_screen(s.ctx), 0);
    EXPECT_EQ(s.machine.video()[200], ' ') << "nothing painted from it";
    EXPECT_NE(shown.find("X.SCR: not a session screen; left alone"), std::string::npos) << shown;
    for (int drop : {0, 1}) {  // Suspend, then Exit
      s.ctx.drop_dtr_on_exit = drop;
      save_session_screen(s.ctx, "x.vt");
      std::ifstream f("X.SCR", std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), bytes) << "drop " << drop;
    }
    fs::remove("X.SCR");
  }
}

// In a shared directory another user can plant anything under the name.
TEST_F(SessionScreen, ALinkAFifoOrADirectoryIsNeitherReadWrittenNorRemoved) {
  // The target has a session screen's size, so a link that was followed would not be turned down
  // for its length.
  const std::string victim_text(3846, 'V');
  struct Planted {
    const char* what;
    void (*make)();
    const char* named;  // what the message calls it
  };
  const Planted kinds[] = {
      {"a link to another file", [] { fs::create_symlink("victim", "X.SCR"); }, "a link"},
      {"a dangling link", [] { fs::create_symlink("nowhere", "X.SCR"); }, "a link"},
      {"a FIFO", [] { ASSERT_EQ(::mkfifo("X.SCR", 0600), 0); }, "a FIFO"},
      {"a directory", [] { fs::create_directory("X.SCR"); }, "a directory"},
  };
  for (const Planted& k : kinds) {
    SCOPED_TRACE(k.what);
    std::ofstream("victim", std::ios::binary) << victim_text;
    k.make();
    // symlink_status looks at the link itself, so a dangling link still has a type to compare, and
    // a link replaced by a plain file would show.
    auto type = fs::symlink_status("X.SCR").type();
    test::Session s;
    std::string shown;
    s.machine.on_wait = [&] {
      for (int r = 1; r <= 25; ++r) shown += s.machine.row_text(r);
    };
    std::strcpy(s.ctx.config_path, "x.vt");
    // Opening a FIFO to read normally blocks until a writer comes, and there is none here, so the
    // call must return without waiting for one.
    EXPECT_EQ(restore_session_screen(s.ctx), 0);
    EXPECT_EQ(s.machine.video()[200], ' ') << "nothing painted from it";
    EXPECT_NE(shown.find(std::string("X.SCR: ") + k.named), std::string::npos) << shown;
    for (int drop : {0, 1}) {  // Suspend, then Exit
      s.ctx.drop_dtr_on_exit = drop;
      save_session_screen(s.ctx, "x.vt");
      EXPECT_EQ(fs::symlink_status("X.SCR").type(), type) << "left alone, drop " << drop;
    }
    std::ifstream f("victim", std::ios::binary);
    // A write that went through the link would show up here, though the link itself were
    // unchanged.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), victim_text);
    fs::remove("X.SCR");
    fs::remove("victim");
  }
}

TEST_F(SessionScreen, SuspendReplacesTheFileWholeAndLeavesNoTemporary) {
  std::ofstream("X.SCR", std::ios::binary) << screen_file(2, 2, 'o');
  // A newly created file has a mode of its own, so the old file's 0640 has to be carried over to
  // its replacement.
  fs::permissions("X.SCR", fs::perms(0640));
  test::Session s;
  s.ctx.drop_dtr_on_exit = 0;
  save_session_screen(s.ctx, "x.vt");
  EXPECT_EQ(fs::file_size("X.SCR"), 3846u);
  EXPECT_EQ(fs::status("X.SCR").permissions(), fs::perms(0640)) << "keeps its mode";
  int entries = 0;
  for (auto& e : fs::directory_iterator(".")) entries += e.path().filename() != "X.SCR";
  EXPECT_EQ(entries, 0);
}

// On a full disk Suspend says so, and the screen saved before is whole.
TEST(SessionScreenFullDisk, SuspendSaysSoAndKeepsTheOldScreen) {
  test::FullDisk disk;
  if (!disk.ok()) GTEST_SKIP() << "a small tmpfs needs root";
  fs::path old = fs::current_path();
  fs::current_path(disk.dir);
  std::string before = screen_file(3, 4, 'o');
  disk.put("X.SCR", before);
  // The old screen is stored first, while there is still room for it.
  disk.fill();
  test::Session s;
  std::string shown;
  s.machine.on_wait = [&] {
    for (int r = 1; r <= 25; ++r) shown += s.machine.row_text(r);
  };
  s.ctx.drop_dtr_on_exit = 0;
  save_session_screen(s.ctx, "x.vt");
  // Goes back before the checks, which reach the disk by full path from here on.
  fs::current_path(old);
  EXPECT_NE(shown.find("X.SCR not saved: Disk Full"), std::string::npos) << shown;
  std::ifstream f(disk.path("X.SCR"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), before);
  for (auto& e : fs::directory_iterator(disk.dir)) {
    std::string name = e.path().filename();
    // The filler is the test's own file; any other name would be a temporary that the failed save
    // left.
    EXPECT_TRUE(name == "X.SCR" || name == ".filler") << name << " left behind";
  }
}

}  // namespace
}  // namespace orn
