// Text upload: what is sent for each kind of line end, the quarter-second
// pause after each CR on the virtual clock, the host's XOFF holding the
// upload, its output shown meanwhile, Esc stopping it, its progress on
// row 1, and the file name dialog's failures.
#include "tools/text_upload.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/tools/tools_fixture.h"

namespace orn {
namespace {

using keys::kEsc;
using test::name_keys;
using test::Page;
using test::seen_anywhere;
using test::TempDir;
using test::UiSession;
using test::write_file;

// The tick at which the line first held each count of sent bytes, seen at
// every wait of the program.
struct SendClock {
  UiSession& s;
  std::vector<std::pair<uint32_t, size_t>> samples;
  explicit SendClock(UiSession& session) : s(session) {
    s.m.on_wait = [this] { samples.push_back({s.m.tick_count(), s.m.line_out().size()}); };
  }
  uint32_t first_tick_with(size_t n) const {
    for (auto [tick, size] : samples)
      if (size >= n) return tick;
    return 0;
  }
};

struct Upload {
  UiSession s;
  TempDir tmp{"upload"};
  UploadResult result;
  void run(const std::string& content) {
    std::string path = tmp.path("up.txt");
    write_file(path, content);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    s.m.clear_out();
    set_cursor(s.ctx, 1, 1);
    result = upload_text_file(s.ctx, f);
    std::fclose(f);
  }
};

// Ten lines of "lineN" and CR LF: 7 bytes each, 5 ticks from one line
// to the next (a quarter second is 4 ticks).
std::string ten_lines() {
  std::string text;
  for (int i = 0; i < 10; ++i) text += "line" + std::to_string(i) + "\r\n";
  return text;
}

TEST(TextUpload, LineEndsAndPauses) {
  struct Case {
    const char* name;
    std::string file, sent;
    uint32_t ticks;
  } cases[] = {
      {"CR LF lines: CR only, a quarter second each", "one\r\ntwo\r\n", "one\rtwo\r", 8},
      {"LF lines: each LF a CR and its pause", "one\ntwo\n", "one\rtwo\r", 8},
      {"CR only", "a\rb\r", "a\rb\r", 8},
      {"all three in one file", "a\nb\r\nc\rd\n", "a\rb\rc\rd\r", 16},
      {"an empty LF line is a line", "a\n\nb", "a\r\rb", 8},
      {"LF CR is two line ends", "a\n\rb", "a\r\rb", 8},
      {"no line end at the end", "abc", "abc", 0},
      {"empty file", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Upload u;
    uint32_t start = u.s.m.tick_count();
    u.run(c.file);
    EXPECT_EQ(u.s.m.line_out(), c.sent);
    EXPECT_EQ(u.s.m.tick_count() - start, c.ticks);
  }
}

TEST(TextUpload, PauseComesAfterTheCr) {
  Upload u;
  SendClock clock(u.s);
  uint32_t start = u.s.m.tick_count();
  u.run("ab\r\ncd\r\n");
  EXPECT_EQ(clock.first_tick_with(3), start) << "ab CR goes out at once";
  EXPECT_EQ(clock.first_tick_with(4), start + 4) << "c waits a quarter second";
}

// An XOFF holds the upload; output is shown meanwhile; XON ends the hold,
// a second XOFF does not restart it, and an XON outside a hold is dropped.
TEST(TextUpload, XoffHoldsUntilXon) {
  Upload u;
  SendClock clock(u.s);
  uint32_t start = u.s.m.tick_count();
  u.s.m.line_in("\x13");
  u.s.m.poll();
  u.s.m.line_in("hi\x13", start + 30);
  u.s.m.line_in("\x11\x11!", start + 100);
  u.run("ab");
  EXPECT_EQ(u.s.m.line_out(), "ab");
  EXPECT_EQ(u.s.m.tick_count(), start + 100) << "b went out at the XON";
  ASSERT_FALSE(clock.samples.empty());
  for (auto [tick, size] : clock.samples) EXPECT_EQ(size, 1u) << "held at " << tick;
  EXPECT_EQ(u.s.m.row_text(2).substr(0, 4), "hi! ");
}

TEST(TextUpload, SixTimeoutsEndTheHold) {
  Upload u;
  uint32_t start = u.s.m.tick_count();
  u.s.m.line_in("\x13");
  u.s.m.poll();
  u.run("ab");
  EXPECT_EQ(u.s.m.line_out(), "ab");
  EXPECT_EQ(u.s.m.tick_count() - start, 6u * 54);
}

TEST(TextUpload, ShowsTheHostsOutputAsItGoes) {
  Upload u;
  u.s.m.line_in("\x1b[5;1Hecho", u.s.m.tick_count() + 2);
  u.run("line\r\n");
  EXPECT_EQ(u.s.m.row_text(6).substr(0, 4), "echo");
}

// Esc stops the upload within a second of being pressed, whatever the
// upload is waiting for, and nothing after the line being sent goes out.
// Other keys are dropped and never reach the host.
TEST(TextUpload, EscStopsIt) {
  struct Case {
    const char* name;
    std::string file;
    const char* host;  // what the host sends at once
    uint32_t key_at;   // ticks after the start
    KeyCode key;
    std::string sent;
    long file_bytes;  // what the upload says it took from the file
    bool stopped;
  } cases[] = {
      {"esc in the pause after the third line", ten_lines(), "", 10, kEsc, "line0\rline1\rline2\r",
       21, true},
      {"esc while the host holds the upload", "ab\r\ncd\r\n", "\x13", 30, kEsc, "a", 1, true},
      {"another key is dropped", "ab\r\ncd\r\n", "", 2, 'x', "ab\rcd\r", 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Upload u;
    uint32_t start = u.s.m.tick_count();
    if (*c.host) {
      u.s.m.line_in(c.host);
      u.s.m.poll();
    }
    u.s.m.key(c.key, start + c.key_at);
    u.run(c.file);
    EXPECT_EQ(u.s.m.line_out(), c.sent);
    EXPECT_EQ(u.result.stopped, c.stopped);
    KeyCode left;
    EXPECT_FALSE(u.s.m.key_ready(left)) << "the key was taken";
    EXPECT_EQ(u.result.total, static_cast<long>(c.file.size()));
    EXPECT_EQ(u.result.sent, c.file_bytes);
    if (c.stopped) {
      EXPECT_LE(u.s.m.tick_count() - start, c.key_at + 18);
    }
  }
}

TEST(TextUpload, EscWaitingBeforeTheFirstByteSendsNothing) {
  Upload u;
  u.s.m.key(kEsc);
  u.s.m.poll();
  u.run(ten_lines());
  EXPECT_EQ(u.s.m.line_out(), "");
  EXPECT_TRUE(u.result.stopped);
  EXPECT_EQ(u.result.sent, 0);
}

// The percent goes over the menu bar while the upload runs, and the cells
// it covered come back as they were.
TEST(TextUpload, ProgressOnRowOne) {
  Upload u;
  u.s.fill_pattern();
  Page before = u.s.page();
  u.run("ab\r\ncd\r\n");
  EXPECT_EQ(u.s.page(), before);
  const Page* half = u.s.find_seen(1, 1, " Text Upload  50%   Esc Stops  ");
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(UiSession::attr(*half, 1, 1), 0x30) << "in the status line's colours";
  EXPECT_EQ(UiSession::text(*half, 1, 32, 10), UiSession::text(before, 1, 32, 10))
      << "the rest of row 1 is left alone";
  EXPECT_NE(u.s.find_seen(1, 1, " Text Upload 100%"), nullptr);
}

// The folder holds UP.TXT, and in some cases its twin up.txt.
TEST(TextUpload, Dialog) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    bool twin;
    std::string sent;
    const char* message;
    const char* which;  // row 12, when two files match
  } cases[] = {
      {"as typed", name_keys("UP.TXT"), false, "hello\r", nullptr, nullptr},
      {"another case finds the one file", name_keys("up.txt"), false, "hello\r", nullptr, nullptr},
      {"the name as typed wins over its twin", name_keys("up.txt"), true, "twin\r", nullptr,
       nullptr},
      {"two twins, neither as typed", name_keys("Up.txt"), true, "", "Unable to Open File",
       "Which One? UP.TXT or up.txt"},
      {"missing file", name_keys("none.txt"), false, "", "Unable to Open File", nullptr},
      {"empty name stops", name_keys(""), false, "", nullptr, nullptr},
      {"esc", {kEsc}, false, "", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiSession s;
    TempDir tmp("upload");
    s.m.dos_dir = tmp.dir.string();
    write_file(tmp.path("UP.TXT"), "hello\r\n");
    if (c.twin) write_file(tmp.path("up.txt"), "twin\n");
    s.fill_pattern();
    Page before = s.page();
    s.type(c.keys);
    if (c.message) s.type({keys::kSpace});
    text_upload(s.ctx);
    EXPECT_EQ(s.m.line_out(), c.sent);
    EXPECT_EQ(s.page(), before);
    const Page* title = s.find_seen(7, 10, "ORN Text File Upload");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(UiSession::attr(*title, 7, 10), 0xB0);
    if (c.message) {
      const Page* p = s.find_seen(8, 10, c.message);
      ASSERT_NE(p, nullptr);
      std::string typed(c.keys.size() - 1, ' ');
      for (size_t i = 0; i + 1 < c.keys.size(); ++i) typed[i] = static_cast<char>(c.keys[i]);
      EXPECT_EQ(UiSession::text(*p, 8, 30, static_cast<int>(typed.size())), typed);
      if (c.which) {
        EXPECT_EQ(UiSession::text(*p, 12, 10, static_cast<int>(std::strlen(c.which))), c.which);
      }
      EXPECT_EQ(UiSession::text(*p, 10, 10, 26), "Press Any Key to Continue:");
    }
    KeyCode left;
    EXPECT_FALSE(s.m.key_ready(left));
  }
}

// Stopped by Esc, the upload says how much of the file went out and waits
// for a key; the screen is then as it was.
TEST(TextUpload, DialogSaysHowMuchWasSent) {
  UiSession s;
  TempDir tmp("upload");
  s.m.dos_dir = tmp.dir.string();
  write_file(tmp.path("UP.TXT"), ten_lines());
  s.fill_pattern();
  Page before = s.page();
  s.type(name_keys("up.txt"));
  uint32_t started = s.next_key_at + 4;  // after the dialog's quarter second
  s.m.key(kEsc, started + 10);
  s.next_key_at = started + 40;
  s.type({keys::kSpace});
  text_upload(s.ctx);
  EXPECT_EQ(s.m.line_out(), "line0\rline1\rline2\r");
  EXPECT_TRUE(seen_anywhere(s, "Upload Stopped: 21 of 70 Bytes Sent"));
  EXPECT_EQ(s.page(), before);
  KeyCode left;
  EXPECT_FALSE(s.m.key_ready(left));
}

}  // namespace
}  // namespace orn
