// The screen image file: 24 lines of UTF-8 text with LF and no trailing
// blanks, what it holds for an empty screen and for line drawing, a file
// replaced, the dialog's failure, and a refusal that says why while
// capture is on.
#include "tools/screen_image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "serial/comm.h"
#include "serial/serial_state.h"
#include "tests/support/full_disk.h"
#include "tests/support/show_ring.h"
#include "tests/tools/tools_fixture.h"
#include "tools/capture.h"

namespace orn {
namespace {

using keys::kEsc;
using test::name_keys;
using test::Page;
using test::read_file;
using test::seen_anywhere;
using test::TempDir;
using test::UiSession;
using test::write_file;

// The image of an empty screen is 24 bytes, one bare LF for each line, because trailing blanks are
// cut.
std::string blank_image() {
  std::string s;
  for (int i = 0; i < 24; ++i) s += "\n";
  return s;
}

// Points the session's directory at a fresh temporary one, so a bare name typed in the dialog
// lands in tmp and can be read back through tmp.path().
struct Imaging {
  UiSession s;
  TempDir tmp{"image"};
  Imaging() {
    s.m.dos_dir = tmp.dir.string();
    set_cursor(s.ctx, 1, 1);
  }
  // Sends bytes as the host would, so escape sequences in them are acted on. The poll has to come
  // first: it takes in what line_in queued before show_ring displays it.
  void show(const std::string& bytes) {
    s.m.line_in(bytes);
    s.m.poll();
    test::show_ring(s.ctx);
  }
};

TEST(ScreenImage, EmptyScreenIsBlankLines) {
  Imaging t;
  t.show("\x1b[2J");
  // Far longer than the 24 bytes of the image, so any tail left from the old file would show in
  // the size check.
  write_file(t.tmp.path("screen.txt"), std::string(5000, 'z'));
  write_file(t.tmp.path("SCREEN.TXT"), "another file");
  t.s.type(name_keys("screen.txt"));
  screen_image(t.s.ctx);
  std::string image = read_file(t.tmp.path("screen.txt"));
  EXPECT_EQ(image.size(), 24u) << "an existing file is replaced";
  EXPECT_EQ(image, blank_image());
  EXPECT_EQ(read_file(t.tmp.path("SCREEN.TXT")), "another file") << "another case, another file";
}

TEST(ScreenImage, Utf8LinesWithoutTrailingBlanks) {
  Imaging t;
  // Line drawing from the DEC special graphics set, a Latin-1 letter,
  // text at the last column, blanks inside a line, on the last line.
  t.show("\x1b(0lqqk\x1b(B\x1b[1;80HZ\r\n\xe9t  x   \x1b[24;1Hend");
  t.s.type(name_keys("Img.txt"));
  // The host's text left the cursor after "end" on row 24; a position of its own shows that the
  // tool puts the cursor back.
  set_cursor(t.s.ctx, 3, 4);
  screen_image(t.s.ctx);
  std::string image = read_file(t.tmp.path("Img.txt"));
  const std::string box =
      "\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x80\xe2\x94\x90";  // the corners and lines
  // Row 1 has four box cells, 75 blanks for columns 5 to 79, and Z in column 80. In row 2 the
  // Latin-1 byte E9 becomes C3 A9, the two inner blanks stay and the three at the end go. Rows 3
  // to 23 give 21 empty lines.
  EXPECT_EQ(image, box + std::string(75, ' ') + "Z\n" + "\xc3\xa9t  x\n" + std::string(21, '\n') +
                       "end\n");
  int line, col;
  get_cursor(t.s.ctx, line, col);
  EXPECT_EQ(std::make_pair(line, col), std::make_pair(3, 4));
}

TEST(ScreenImage, DialogAndFailures) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    bool message;
  } cases[] = {
      {"no such directory", name_keys("nodir/x"), true},
      {"empty name", name_keys(""), true},
      {"esc", {kEsc}, false},
  };
  for (bool mono : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      UiSession s(mono);
      TempDir tmp("image");
      s.m.dos_dir = tmp.dir.string();
      s.fill_pattern();
      Page before = s.page();
      s.type(c.keys);
      // The failure message waits for a key, so one is queued behind the name. Esc shows no
      // message, and a space there would be left over.
      if (c.message) s.type({keys::kSpace});
      screen_image(s.ctx);
      EXPECT_EQ(s.page(), before);
      // The dialog is gone by now, so its title is looked for among the pages shown along the way.
      const Page* title = s.find_seen(7, 10, "ORN Screen Capture");
      ASSERT_NE(title, nullptr);
      EXPECT_EQ(UiSession::attr(*title, 7, 10), mono ? 0x70 : 0x5E);
      EXPECT_EQ(seen_anywhere(s, "Unable to open file for screen image!"), c.message);
      EXPECT_TRUE(std::filesystem::is_empty(tmp.dir));
    }
  }
}

// What stands under the name: a link is replaced by the image and its
// target kept; a FIFO is refused at once and named; nothing half-written.
TEST(ScreenImage, ALinkOrAFifoUnderTheName) {
  struct Case {
    const char* what;
    void (*plant)(const TempDir& tmp);
    const char* message;  // null: the image is written as img
  } cases[] = {
      {"a link to a file",
       [](const TempDir& t) {
         write_file(t.path("TARGET"), "mine");
         std::filesystem::create_symlink(t.path("TARGET"), t.path("img"));
       },
       nullptr},
      {"a FIFO", [](const TempDir& t) { ASSERT_EQ(::mkfifo(t.path("img").c_str(), 0600), 0); },
       "Unable to open file for screen image! (a FIFO, not a file)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Imaging t;
    t.show("\x1b[2J");
    c.plant(t.tmp);
    t.s.type(name_keys("img"));
    if (c.message) t.s.type({keys::kSpace});
    // Opening a FIFO for writing normally blocks until a reader comes, and there is none here, so
    // this call would hang if the tool opened it that way.
    screen_image(t.s.ctx);
    // With no message expected, the search is for the word the failure texts begin with, and it
    // must not be found.
    EXPECT_EQ(seen_anywhere(t.s, c.message ? c.message : "Unable"), c.message != nullptr);
    if (c.message) {
      EXPECT_TRUE(std::filesystem::is_fifo(t.tmp.path("img")));
    } else {
      EXPECT_EQ(read_file(t.tmp.path("img")), blank_image());
      // Reading img follows a link, so a blank image there beside an unchanged TARGET shows that
      // img is no longer a link to it.
      EXPECT_EQ(read_file(t.tmp.path("TARGET")), "mine");
    }
  }
}

TEST(ScreenImage, AFullDiskSaysSoAndKeepsTheOldFile) {
  test::FullDisk disk;
  if (!disk.ok()) GTEST_SKIP() << "a small tmpfs needs root";
  for (bool old_file : {false, true}) {
    SCOPED_TRACE(old_file ? "replacing a file" : "a new file");
    UiSession s;
    s.m.dos_dir = disk.dir;
    // The old file must be put before the disk is filled, while there is still room for it.
    if (old_file) disk.put("img", "old");
    disk.fill();
    s.type(name_keys("img"));
    s.type({keys::kSpace});
    screen_image(s.ctx);
    EXPECT_TRUE(seen_anywhere(s, "Disk Full: screen image not saved!"));
    EXPECT_EQ(std::filesystem::exists(disk.path("img")), old_file) << "no empty file";
    if (old_file) {
      EXPECT_EQ(read_file(disk.path("img")), "old");
    }
    // A name with this prefix at position 0 would be a temporary file left behind by the failed
    // save.
    for (auto& e : std::filesystem::directory_iterator(disk.dir))
      EXPECT_EQ(e.path().filename().string().rfind(".orn-save", 0), std::string::npos);
    // Both rounds use the same disk, so the image and the filler go to give the next round its
    // space. Removing a missing img does no harm.
    std::filesystem::remove(disk.path("img"));
    std::filesystem::remove(disk.path(".filler"));
  }
}

TEST(ScreenImage, WhileCaptureIsOnItSaysWhyAndWritesNothing) {
  Imaging t;
  t.s.type(name_keys("log"));
  capture_toggle(t.s.ctx);
  ASSERT_EQ(t.s.ctx.capture_on, 1);
  Page before = t.s.page();
  // Forgets the pages shown while the capture was being started, so the searches below see only
  // what screen_image shows.
  t.s.clear_seen();
  t.s.type({keys::kSpace});  // the message
  t.s.type(name_keys("img"));
  screen_image(t.s.ctx);
  EXPECT_EQ(t.s.page(), before);
  EXPECT_TRUE(seen_anywhere(t.s, "No Screen Image while the Log File is open: stop it first"));
  EXPECT_EQ(t.s.find_seen(7, 10, "ORN Screen Capture"), nullptr) << "no name is asked";
  EXPECT_FALSE(std::filesystem::exists(t.tmp.path("img")));
  KeyCode k;
  // Typed keys fall due at later ticks, so the clock is moved on and polled before asking whether
  // the unused name is still waiting.
  t.s.m.advance(200);
  t.s.m.poll();
  EXPECT_TRUE(t.s.m.key_ready(k)) << "the keys are left unread";
}

}  // namespace
}  // namespace orn
