// Loading, saving and listing configuration files on the test machine:
// which files are offered, what a load resets and applies, how a file that
// cannot be read or written leaves everything as it was.
#include "config/config_load.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "config/config_file.h"
#include "config/config_state.h"
#include "serial/serial_state.h"
#include "tests/config/scratch.h"
#include "tests/support/fixture.h"

namespace orn {
namespace {

namespace fs = std::filesystem;
using Load = test::ScratchDir;

// Puts a space after every name, the last included, so the expected strings in the list tests end
// in a space and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& n : v) s += n + " ";
  return s;
}

TEST_F(Load, ListMatchesAnyCaseSortsAndKeepsTwenty) {
  // Three of these are offered. The others each miss one condition: notes.txt and x.vtx have
  // another extension, vt has no dot, and .vt has nothing before it. The directory made next has a
  // fitting name but is not a file.
  for (const char* n : {"b.vt", "A.VT", "c.Vt", "notes.txt", "vt", ".vt", "x.vtx"}) write(n, "");
  fs::create_directory("dir.vt");
  fs::create_symlink("A.VT", "link.vt");  // a load would refuse it
  test::Session s;
  list_configuration_files(s.ctx);
  EXPECT_EQ(joined(s.ctx.config.files), "A.VT b.vt c.Vt ");
  fs::remove("link.vt");
  EXPECT_FALSE(s.ctx.config.files_in_config_dir);

  // With A.VT, b.vt and c.Vt still there, h100 to h120 make 24 candidates. The sorted list keeps
  // 20, so 17 of the h names fit and the last is h116.vt. A directory is read in no fixed order,
  // so the cut has to come after the sort for this to hold.
  for (int i = 0; i < 21; ++i) write("h" + std::to_string(100 + i) + ".vt", "");
  list_configuration_files(s.ctx);
  ASSERT_EQ(s.ctx.config.files.size(), 20u);
  EXPECT_EQ(s.ctx.config.files.front(), "A.VT");
  EXPECT_EQ(s.ctx.config.files.back(), "h116.vt");
}

TEST_F(Load, ListFallsBackToVtDirOnlyWhenTheCurrentDirectoryHasNone) {
  fs::create_directory("lib");
  write("lib/one.vt", "");
  write("lib/two.vt", "");
  test::Session s;
  s.ctx.vtdir = (dir / "lib").string();
  list_configuration_files(s.ctx);
  EXPECT_EQ(joined(s.ctx.config.files), "one.vt two.vt ");
  EXPECT_TRUE(s.ctx.config.files_in_config_dir);
  // One file in the current directory is enough to hide both files in lib, and the flag has to go
  // back to false with it; the two directories are not merged.
  write("here.vt", "");
  list_configuration_files(s.ctx);
  EXPECT_EQ(joined(s.ctx.config.files), "here.vt ");
  EXPECT_FALSE(s.ctx.config.files_in_config_dir);
  // lib still holds its two files, but with vtdir empty there is no second place to look, so the
  // list from the previous call must be emptied rather than kept.
  s.ctx.vtdir.clear();
  fs::remove("here.vt");
  list_configuration_files(s.ctx);
  EXPECT_TRUE(s.ctx.config.files.empty());
}

TEST_F(Load, ResetsThenAppliesTheFileColoursStatusAndLabel) {
  write("HOST.VT",
        "name=Lab\nphone=1\nF1=old\ncolor=blue\nbold=blue\nstatus="
        "on\nbaud=57600\n"
        "backsp=BS\nline=tcp:lab:23\n");
  // The comment opened on the first line is not closed, yet wrap=off on the next line must still
  // count: autowrap is expected to be 0 below.
  write("OTHER.VT", "/* only a comment\nwrap=off\n");
  test::Session s;
  set_text(s.ctx.config_path, "HOST.VT");
  // Set beforehand, so that the 0 expected after the load can only come from the load itself.
  s.ctx.settings.bold_colour = 6;
  ASSERT_EQ(load_configuration(s.ctx, 0), 1);
  const SessionSettings& st = s.ctx.settings;
  EXPECT_STREQ(st.system_name, "Lab");
  EXPECT_EQ(st.fore_colour, 3);
  EXPECT_EQ(st.bold_colour, 0) << "a bold colour equal to the normal one is none";
  EXPECT_EQ(st.speed_bps, 57600u);
  EXPECT_EQ(st.status_line_on, 1);
  // Offset 66 counts from zero, so the label starts in column 67. It shows name= when the file
  // gives one. OTHER.VT gives none, so the second load shows the file's own name without its
  // extension, as Other.
  EXPECT_EQ(s.machine.row_text(1).substr(66, 13), "ORN: Lab     ");
  EXPECT_EQ(s.machine.line_specs[0], "tcp:lab:23");
  EXPECT_EQ(s.ctx.serial.line_ready, 1);

  set_text(s.ctx.config_path, "OTHER.VT");
  ASSERT_EQ(load_configuration(s.ctx, 0), 1);
  EXPECT_EQ(st.system_name[0], 0) << "reset before reading";
  EXPECT_EQ(st.phone_numbers[0][0], 0);
  EXPECT_EQ(st.function_keys[0][0], 0);
  EXPECT_EQ(st.backspace_code, 0x7F);
  EXPECT_EQ(st.autowrap, 0);
  EXPECT_EQ(st.speed_bps, 57600u) << "not named by the file: carried over";
  EXPECT_EQ(st.fore_colour, 3);
  EXPECT_EQ(s.machine.row_text(1).substr(66, 13), "ORN: Other   ");
}

// A device LINE= that names a speed (and a format) runs the line at them,
// before or after the file's BAUD=; one that names none keeps BAUD='s.
TEST_F(Load, ASpeedWithTheDevicePathIsTheSessions) {
  // The last three fields are the codes kept in the settings, not the numbers in the file: 8N1 is
  // 3, 0, 0, and 7E2 is 2, 3, 1. In the second case the later baud=2400 and bits=8 both lose to
  // the 250000,7E2 given with the path.
  struct Case {
    const char* text;
    uint32_t bps;
    uint16_t word, parity, stop;
  } cases[] = {
      {"baud=2400\nline=/dev/ttyUSB0,1500000\n", 1500000, 3, 0, 0},
      {"line=/dev/ttyUSB0,250000,7E2\nbaud=2400\nbits=8\n", 250000, 2, 3, 1},
      {"baud=2400\nline=/dev/ttyUSB0\n", 2400, 3, 0, 0},
      {"baud=2400\nline=tcp:host:23\n", 2400, 3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    write("DEV.VT", c.text);
    test::Session s;
    set_text(s.ctx.config_path, "DEV.VT");
    ASSERT_EQ(load_configuration(s.ctx, 0), 1);
    const SessionSettings& st = s.ctx.settings;
    EXPECT_EQ(st.speed_bps, c.bps);
    EXPECT_EQ(st.word_length_code, c.word);
    EXPECT_EQ(st.parity_code, c.parity);
    EXPECT_EQ(st.stop_bits_code, c.stop);
  }
}

TEST_F(Load, UnreadableFileShowsTheErrorAndChangesNothing) {
  write("GOOD.VT", "name=Good\nbaud=9600\n");
  fs::create_directory("DIR.VT");
  // Opening a FIFO to read normally waits for a writer, and none exists here, so a load that did
  // not look at the file type first could hang the test.
  ASSERT_EQ(::mkfifo("FIFO.VT", 0600), 0);
  // Reading /dev/zero never reaches an end, so following this link would be a read without limit.
  fs::create_symlink("/dev/zero", "ZERO.VT");
  write("HUGE.VT", "name=Huge\n");
  // Extends the file to 300 MiB without writing that much data. Its first line is a valid setting,
  // so applying even the beginning of it would show up in the comparison below.
  fs::resize_file("HUGE.VT", size_t{300} << 20);
  test::Session s;
  set_text(s.ctx.config_path, "GOOD.VT");
  // A good load comes first for two reasons: it gives the settings something to lose, and it gets
  // past start-up, when a missing file still returns 1 instead of 0.
  ASSERT_EQ(load_configuration(s.ctx, 0), 1);
  SessionSettings before = s.ctx.settings;
  const std::pair<const char*, const char*> cases[] = {
      {"MISSING.VT", "No such file"},
      {"DIR.VT", "a directory"},
      {"FIFO.VT", "a FIFO, not a file"},
      {"ZERO.VT", "a link, not followed"},
      {"HUGE.VT", "too big for a configuration"},
  };
  for (auto [bad, why] : cases) {
    set_text(s.ctx.config_path, bad);
    std::string shown;
    // The window is gone by the time the load returns, so its text has to be copied while the load
    // waits. Only the first wait is kept.
    s.machine.on_wait = [&] {
      if (shown.empty())
        shown = s.machine.row_text(9) + s.machine.row_text(10) + s.machine.row_text(11);
    };
    EXPECT_EQ(load_configuration(s.ctx, 0), 0) << bad;
    // The hook holds a reference to this iteration's string while the session outlives it, so it
    // must be removed before the string goes out of scope.
    s.machine.on_wait = nullptr;
    EXPECT_NE(shown.find(std::string("Error Opening ") + bad), std::string::npos) << shown;
    EXPECT_NE(shown.find(why), std::string::npos) << shown;
    EXPECT_NE(shown.find("Previous Settings Not Changed!"), std::string::npos);
    EXPECT_EQ(std::memcmp(&before, &s.ctx.settings, sizeof before), 0) << bad;
    EXPECT_EQ(s.machine.row_text(9), std::string(80, ' ')) << "the window is gone";
  }
}

// A login file under the session screen's name would be painted as the
// screen at the next start, replaced by Suspend and removed at Exit: a
// load refuses it and says so; any other name is kept.
TEST_F(Load, ALoginFileNamedAsTheSessionScreenIsRefused) {
  // The session screen's name comes from the configuration's: CAMPUS.VT gives CAMPUS.SCR. Only the
  // last part of the login path is compared, after either kind of slash and in any case, and it
  // must match whole, so CAMPUSX.SCR and CAMPUS.SCR.BAK are kept.
  const std::pair<const char*, bool> cases[] = {
      {"CAMPUS.SCR", true},     {"campus.scr", true},      {"C:\\SCRIPTS\\Campus.Scr", true},
      {"dir/CAMPUS.SCR", true}, {"CAMPUS.LGN", false},     {"CAMPUSX.SCR", false},
      {"OTHER.SCR", false},     {"CAMPUS.SCR.BAK", false},
  };
  for (auto [login, refused] : cases) {
    SCOPED_TRACE(login);
    write("CAMPUS.VT", std::string("name=Campus\nlogin=") + login + "\n");
    test::Session s;
    std::string shown;
    s.machine.on_wait = [&] {
      for (int r = 5; r <= 11; ++r) shown += s.machine.row_text(r);
    };
    set_text(s.ctx.config_path, "CAMPUS.VT");
    // Refusing the login file does not fail the load: it still returns 1 and only that one setting
    // is left empty.
    ASSERT_EQ(load_configuration(s.ctx, 0), 1);
    EXPECT_STREQ(s.ctx.settings.login_file, refused ? "" : login);
    EXPECT_EQ(shown.find("is the session screen's name: not used") != std::string::npos, refused)
        << shown;
  }
}

// A configuration saved in capitals is still read when named in another
// case, and keeps its own name so a save goes back to it; of two that
// differ only in case neither is read, and the window says which.
TEST_F(Load, ANameFindsTheOneFileOfAnotherCaseNeverOneOfTwo) {
  // Each file carries its own name in name=, so system_name after the load tells which one was
  // read. Good there means that none was, and GOOD.VT's settings stayed.
  struct Case {
    const char* why;
    std::vector<const char*> files;
    const char* named;
    int result;
    const char* path_after;
    const char* system_name;
  };
  const Case cases[] = {
      {"as named", {"campus.VT"}, "campus.VT", 1, "campus.VT", "campus.VT"},
      {"saved in capitals", {"CAMPUS.VT"}, "campus.VT", 1, "CAMPUS.VT", "CAMPUS.VT"},
      {"the exact one of two",
       {"CAMPUS.VT", "campus.VT"},
       "campus.VT",
       1,
       "campus.VT",
       "campus.VT"},
      {"two, neither exact", {"CAMPUS.VT", "Campus.VT"}, "campus.VT", 0, "campus.VT", "Good"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Files left from the case before would add further spellings of the same name and change
    // which one matches.
    for (const auto& e : fs::directory_iterator(".")) fs::remove(e.path());
    write("GOOD.VT", "name=Good\n");
    for (const char* f : c.files) write(f, std::string("name=") + f + "\n");
    test::Session s;
    set_text(s.ctx.config_path, "GOOD.VT");
    ASSERT_EQ(load_configuration(s.ctx, 0), 1);
    set_text(s.ctx.config_path, c.named);
    std::string shown;
    s.machine.on_wait = [&] {
      if (shown.empty()) shown = s.machine.row_text(9) + s.machine.row_text(10);
    };
    EXPECT_EQ(load_configuration(s.ctx, 0), c.result);
    EXPECT_STREQ(s.ctx.config_path, c.path_after);
    EXPECT_STREQ(s.ctx.settings.system_name, c.system_name);
    if (c.result == 0) {
      EXPECT_NE(shown.find("Which One? CAMPUS.VT or Campus.VT"), std::string::npos) << shown;
    }
  }
}

// No path is set here, so the load falls back to DEFAULT.VT, which does not exist. It still
// returns 1 and installs the interrupt handler, because the session needs a working line even
// without a configuration.
TEST_F(Load, DuringStartUpAMissingFileStillHandsTheLineOver) {
  test::Session s;
  EXPECT_EQ(load_configuration(s.ctx, 0), 1);
  EXPECT_STREQ(s.ctx.config_path, "DEFAULT.VT");
  EXPECT_EQ(s.ctx.serial.line_ready, 1);
  EXPECT_EQ(s.machine.get_vector(kVecCom1).fn, &comm_interrupt);
}

TEST_F(Load, InteractiveChoice) {
  write("a.vt", "name=Alpha\n");
  write("b.vt", "name=Beta\n");
  test::Session s;
  s.open_line();
  s.machine.key(0x3062);  // 'b' picks the second entry at once
  ASSERT_EQ(load_configuration(s.ctx, 1), 1);
  EXPECT_STREQ(s.ctx.config_path, "b.vt");
  EXPECT_STREQ(s.ctx.settings.system_name, "Beta");

  // The window opens on a.vt again, not on the file loaded last: from there the keys go to b, a,
  // b, so Enter takes Beta. Starting on b.vt they would end on Alpha.
  s.machine.keys(
      {keys::kDown, keys::kDown, keys::kUp, keys::kEnter});  // Down, Down wraps, Up, Enter
  ASSERT_EQ(load_configuration(s.ctx, 1), 1);
  EXPECT_STREQ(s.ctx.settings.system_name, "Beta");

  s.machine.key(keys::kEsc);
  EXPECT_EQ(load_configuration(s.ctx, 1), 0) << "Esc after start-up";
  EXPECT_STREQ(s.ctx.config_path, "b.vt");

  fs::remove("b.vt");
  ASSERT_EQ(load_configuration(s.ctx, 1), 1) << "one file: no window";
  EXPECT_STREQ(s.ctx.settings.system_name, "Alpha");

  fs::remove("a.vt");
  s.ctx.settings.speed_bps = 9600;
  ASSERT_EQ(load_configuration(s.ctx, 1), 1);
  EXPECT_STREQ(s.ctx.config_path, "DEFAULT.VT");
  EXPECT_STREQ(s.ctx.settings.system_name, "Alpha") << "nothing read, nothing reset";
}

// A file nobody chose (the only one there) may not start a program
// unseen: the user is shown the command and answers.
TEST_F(Load, AProgramInAFileNobodyChoseRunsOnlyWhenAllowed) {
  // The same text serves as the value of line= and as the specification the machine should be
  // given, so an allowed program must arrive unaltered.
  const std::string spec = "exec:ssh evil.example.com";
  struct Case {
    const char* name;
    bool one_file;   // the file is the only one: picked by itself
    KeyCode answer;  // 0: no question expected
    bool runs;
  } cases[] = {
      {"picked by itself, yes", true, 0x1579, true},
      {"picked by itself, no", true, 0x316E, false},
      {"picked by itself, Esc", true, keys::kEsc, false},
      {"chosen from the list", false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("HOST.VT", "line=" + spec + "\n");
    if (!c.one_file) write("OTHER.VT", "");
    test::Session s;
    std::string shown;
    s.machine.on_wait = [&] {
      for (int r = 7; r <= 13; ++r) shown += s.machine.row_text(r);
    };
    list_configuration_files(s.ctx);
    // With a single file the key answers the question. With two it goes to the list, where HOST.VT
    // sorts first.
    s.machine.key(c.answer ? c.answer : keys::kEnter);  // Enter picks HOST.VT from the list
    ASSERT_EQ(load_configuration(s.ctx, 1), 1);
    // Checked both ways: the command must appear when a question is expected, and must not when
    // the user picked the file.
    EXPECT_EQ(shown.find("ssh evil.example.com") != std::string::npos, c.answer != 0) << shown;
    EXPECT_EQ(s.machine.line_specs[0], c.runs ? spec : "");
    if (!c.runs) {
      // A full reset reads the file again; the answer stands.
      shown.clear();
      load_configuration(s.ctx, 0);
      EXPECT_EQ(shown.find("ssh evil"), std::string::npos) << "asked again";
      EXPECT_EQ(s.machine.line_specs[0], "");
    }
    // Leaves HOST.VT alone in the directory for a following case that needs a single file.
    // Removing a name that does not exist is no error.
    fs::remove("OTHER.VT");
  }
}

TEST_F(Load, PortChangeHandsTheLineOverToCom2) {
  write("TWO.VT", "port=2\n");
  test::Session s(2);
  // COM1 has to be running first, or there would be no interrupts to switch off when the file
  // moves the session to port 2.
  s.open_line();
  set_text(s.ctx.config_path, "TWO.VT");
  ASSERT_EQ(load_configuration(s.ctx, 0), 1);
  EXPECT_EQ(s.ctx.settings.port_base, kCom2Base);
  EXPECT_EQ(s.machine.uart(0)->ier(), 0) << "the old port's interrupts are off";
  EXPECT_EQ(s.machine.get_vector(kVecCom2).fn, &comm_interrupt);
}

TEST_F(Load, SaveWritesEverySettingAndLoadGivesItBack) {
  test::Session s;
  s.open_line();
  set_text(s.ctx.config_path, "ROUND.VT");
  SessionSettings& st = s.ctx.settings;
  set_text(st.system_name, "Round");
  set_text(st.phone_numbers[0], "555");
  set_text(st.function_keys[9], "bye^M");
  st.speed_bps = 115200;
  st.fore_colour = 6;
  st.bold_colour = 2;
  st.status_line_on = 1;
  // The port and the line specification are kept outside SessionSettings, so they are set
  // separately here, and the specification has its own check below.
  s.ctx.config.pending_port = kCom1Base;
  s.ctx.config.line_spec = "exec:/bin/cat";
  ASSERT_TRUE(save_configuration(s.ctx));
  SessionSettings saved = st;
  // Clears what the reset covers, so those fields can match the saved copy only if the file
  // brought them back.
  reset_settings(st);
  s.ctx.settings.status_line_on = 1;
  ASSERT_EQ(load_configuration(s.ctx, 0), 1);
  EXPECT_EQ(std::memcmp(&saved, &st, sizeof st), 0) << read("ROUND.VT");
  EXPECT_EQ(s.ctx.config.line_spec, "exec:/bin/cat");
  // rfind with position 0 can match only at the start of the name, so this is a test for the
  // prefix: no temporary file of the save may remain beside ROUND.VT.
  for (const auto& e : fs::directory_iterator("."))
    EXPECT_EQ(e.path().filename().string().rfind(".orn-save", 0), std::string::npos);
}

TEST_F(Load, AFailedSaveLeavesWhatWasThere) {
  fs::create_directory("TAKEN.VT");
  // A directory with something in it cannot be replaced by renaming a file over it, so the save
  // has to fail at its destination.
  write("TAKEN.VT/inside", "x");
  test::Session s;
  set_text(s.ctx.config_path, "TAKEN.VT");
  EXPECT_FALSE(save_configuration(s.ctx));
  EXPECT_EQ(read("TAKEN.VT/inside"), "x");
  set_text(s.ctx.config_path, "no/such/dir/X.VT");
  EXPECT_FALSE(save_configuration(s.ctx));
  int entries = 0;
  // Iterating over "." yields paths that begin with "./", hence the form compared. Each entry
  // other than the directory adds one.
  for (const auto& e : fs::directory_iterator(".")) entries += e.path() != "./TAKEN.VT";
  EXPECT_EQ(entries, 0) << "no temporary file left behind";
}

}  // namespace
}  // namespace orn
