// Text upload: what is sent for each kind of line end, the quarter-second
// pause after each CR on the virtual clock, the host's XOFF holding the
// upload, its output shown meanwhile, and the file name dialog's failures.
#include "tools/text_upload.h"

#include <gtest/gtest.h>

#include "tests/tools/tools_fixture.h"

namespace orn {
namespace {

using keys::kEsc;
using test::name_keys;
using test::Page;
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
  void run(const std::string& content) {
    std::string path = tmp.path("up.txt");
    write_file(path, content);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    s.m.clear_out();
    set_cursor(s.ctx, 1, 1);
    upload_text_file(s.ctx, f);
    std::fclose(f);
  }
};

TEST(TextUpload, LineEndsAndPauses) {
  struct Case {
    const char* name;
    std::string file, sent;
    uint32_t ticks;
  } cases[] = {
      {"CR LF lines: CR only, a quarter second each", "one\r\ntwo\r\n", "one\rtwo\r", 8},
      {"LF only: one long line, no pause", "one\ntwo\n", "onetwo", 0},
      {"CR only", "a\rb\r", "a\rb\r", 8},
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
  EXPECT_EQ(u.s.ctx.script_active, 0);
}

TEST(TextUpload, Dialog) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    std::string sent;
    const char* message;
  } cases[] = {
      {"a file", name_keys("up.txt"), "hello\r", nullptr},
      {"lower-case name finds the upper-case file", name_keys("UP.TXT"), "hello\r", nullptr},
      {"missing file", name_keys("none.txt"), "", "Unable to Open File"},
      {"empty name stops", name_keys(""), "", nullptr},
      {"esc", {kEsc}, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiSession s;
    TempDir tmp("upload");
    s.m.dos_dir = tmp.dir.string();
    write_file(tmp.path("UP.TXT"), "hello\r\n");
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
      EXPECT_EQ(UiSession::text(*p, 8, 30, 8), "NONE.TXT");
      EXPECT_EQ(UiSession::text(*p, 10, 10, 26), "Press Any Key to Continue:");
    }
    KeyCode left;
    EXPECT_FALSE(s.m.key_ready(left));
    EXPECT_EQ(s.ctx.script_active, 0);
  }
}

}  // namespace
}  // namespace orn
