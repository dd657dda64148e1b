// Capture: what the file holds for every way bytes leave the ring, the
// writes in whole buffers, the status line, holding the host while stopping, the
// failures that must say so, and a disk that fills.
#include "tools/capture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "platform/time_stamp.h"
#include "serial/comm_wait.h"
#include "serial/serial_state.h"
#include "tests/support/full_disk.h"
#include "tests/support/show_ring.h"
#include "tests/tools/tools_fixture.h"
#include "tools/tools_state.h"
#include "ui/status_line.h"

namespace orn {
namespace {

using keys::kEsc;
using test::fill_disk_under;
using test::name_keys;
using test::Page;
using test::read_file;
using test::seen_anywhere;
using test::TempDir;
using test::UiSession;
using test::write_file;

constexpr uint8_t kStampBoth = kStampScreen | kStampLog;

int taps_hung(const Context& ctx) {
  int n = 0;
  for (const RxTap& t : ctx.serial.taps.slot) n += t.fn != nullptr;
  return n;
}

struct Capturing {
  UiSession s;
  TempDir tmp{"capture"};
  std::string file = tmp.path("log.txt");
  explicit Capturing(bool status_line = false) {
    if (status_line) draw_status_line(s.ctx, 1);
    s.m.dos_dir = tmp.dir.string();
    s.type(name_keys("log.txt"));
    capture_toggle(s.ctx);
  }
  void receive(const std::string& bytes) {
    s.m.line_in(bytes);
    s.m.poll();
  }
  // The terminal takes everything, as the main loop does.
  void show_all() { test::show_ring(s.ctx); }
};

TEST(Capture, HoldsEveryByteAsReceived) {
  Capturing c;
  ASSERT_EQ(c.s.ctx.capture_on, 1);
  // Text, controls and sequences through the terminal (a sequence's tail
  // is read by the parser with its own waits).
  const std::string shown = "ab\r\n\x07\x1b[1;31mred\x1b[m\tx\x08\x1b[2J\x1b(0lqk\x1b(B";
  c.receive(shown);
  c.show_all();
  // A transfer takes raw bytes, NULs kept, in runs and one by one.
  c.s.ctx.serial.rx_raw = 1;
  const std::string raw("\x00\x18\xff\x00\x7f", 5);
  c.receive(raw);
  const uint8_t* run;
  size_t n = comm_peek_run(c.s.ctx, &run, 3);
  comm_take_run(c.s.ctx, n);
  EXPECT_EQ(comm_wait_byte(c.s.ctx), 0x00);
  EXPECT_EQ(comm_get_byte(c.s.ctx, 18), 0x7f);
  c.s.ctx.serial.rx_raw = 0;
  EXPECT_EQ(read_file(c.file), "") << "nothing is written before the buffer fills";
  capture_close(c.s.ctx);
  EXPECT_EQ(read_file(c.file), shown + raw);
  EXPECT_EQ(c.s.ctx.capture_on, 0);
}

// With the log stamped, each line begins with the time its first byte came;
// switching it on or off takes effect at the next line, and the bytes
// themselves are logged as they came.
TEST(Capture, StampedLogLinesStartWithTheirTime) {
  struct Step {
    uint32_t later;  // ticks after the step before
    uint8_t stamps;
    std::string bytes;
  };
  // In `logged`, @N stands for the stamp of the time of step N.
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::string logged;
  } cases[] = {
      {"raw by default", {{0, 0, "ab\r\ncd\n"}}, "ab\r\ncd\n"},
      {"screen stamps leave the log raw", {{0, kStampScreen, "ab\r\ncd"}}, "ab\r\ncd"},
      {"each line", {{0, kStampLog, "ab\r\n\x1b[1mcd\r\n"}}, "@0ab\r\n@0\x1b[1mcd\r\n"},
      {"the time of a line's first byte",
       {{0, kStampBoth, "ab\r"}, {18, kStampBoth, "\n"}, {18, kStampBoth, "c"}},
       "@0ab\r\n@2c"},
      {"an empty line", {{0, kStampLog, "\n\n"}}, "@0\n@0\n"},
      {"on at a line's start", {{0, 0, "x\r\n"}, {18, kStampLog, "y"}}, "x\r\n@1y"},
      {"on in a line", {{0, 0, "x"}, {18, kStampLog, "y\nz"}}, "xy\n@1z"},
      {"off", {{0, kStampLog, "x\n"}, {0, 0, "y\n"}}, "@0x\ny\n"},
  };
  for (const Case& k : cases) {
    Capturing c;
    std::vector<std::string> stamps;
    for (const Step& step : k.steps) {
      c.s.m.advance(step.later);
      char stamp[kTimeStampLength];
      format_time_stamp(c.s.m.local_millis(), stamp);
      stamps.emplace_back(stamp, sizeof stamp);
      c.s.ctx.settings.timestamps = step.stamps;
      c.receive(step.bytes);
      while (comm_read_byte(c.s.ctx) != kNoByte) {
      }
    }
    capture_close(c.s.ctx);
    std::string logged = k.logged;
    for (size_t at; (at = logged.find('@')) != std::string::npos;)
      logged.replace(at, 2, stamps[static_cast<size_t>(logged[at + 1] - '0')]);
    EXPECT_EQ(read_file(c.file), logged) << k.what;
  }
}

// Capture takes its bytes at the ring's tap, so printable runs are still
// drawn in one piece (the fast text path) and every byte reaches the file.
TEST(Capture, TextRunsStayOnTheFastPath) {
  Capturing c;
  const std::string text = "a run of plain text";
  c.receive(text + "\r\n");
  EXPECT_EQ(test::show_one_run(c.s.ctx), text.size() + 2) << "the run was taken at once";
  EXPECT_NE(c.s.m.row_text(c.s.ctx.plat.cursor_row()).find(text), std::string::npos);
  c.show_all();
  capture_close(c.s.ctx);
  EXPECT_EQ(read_file(c.file), text + "\r\n");
}

// The file grows only in whole buffers while capture runs; stopping writes
// the rest, and nothing after a buffer that was just written.
TEST(Capture, WritesInWholeBuffers) {
  constexpr size_t kBuf = kCaptureBufferSize;
  struct Case {
    size_t bytes;
    size_t before_stop;
  } cases[] = {{kBuf - 1, 0}, {kBuf, kBuf}, {kBuf + 1, kBuf}, {2 * kBuf + kBuf / 2, 2 * kBuf}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.bytes);
    Capturing c;
    std::string data;
    for (size_t i = 0; i < k.bytes; ++i) data += static_cast<char>('A' + i % 26);
    c.s.m.line_in(data);
    // More than the ring holds: it is taken as the line delivers it.
    for (size_t taken = 0; taken < k.bytes;) {
      c.s.m.poll();
      while (comm_read_byte(c.s.ctx) != kNoByte) ++taken;
    }
    EXPECT_EQ(read_file(c.file).size(), k.before_stop);
    EXPECT_EQ(c.s.ctx.tools.capture_count, k.bytes - k.before_stop);
    c.s.type({0x266C});  // nothing is asked when stopping
    capture_toggle(c.s.ctx);
    EXPECT_EQ(read_file(c.file), data);
  }
}

// The log file is the name as typed: a file whose name differs only in
// case is another file, and is left alone.
TEST(Capture, TheNameIsKeptAsTyped) {
  UiSession s;
  TempDir tmp("capture");
  s.m.dos_dir = tmp.dir.string();
  write_file(tmp.path("CAP1.LOG"), "old");
  s.type(name_keys("Cap1.log"));
  capture_toggle(s.ctx);
  ASSERT_EQ(s.ctx.capture_on, 1);
  s.m.line_in("text");
  s.m.poll();
  while (!s.ctx.serial.ring.empty()) comm_read_byte(s.ctx);
  capture_close(s.ctx);
  EXPECT_EQ(read_file(tmp.path("Cap1.log")), "text");
  EXPECT_EQ(read_file(tmp.path("CAP1.LOG")), "old");
}

TEST(Capture, StatusLineShowsIt) {
  Capturing c(true);
  EXPECT_EQ(c.s.m.row_text(1).substr(49, 10), "Capture On");
  EXPECT_EQ(c.s.m.attr_at(1, 50), 0x30);
  // A redrawn status line keeps it.
  draw_status_line(c.s.ctx, 0);
  draw_status_line(c.s.ctx, 1);
  EXPECT_EQ(c.s.m.row_text(1).substr(49, 10), "Capture On");
  capture_toggle(c.s.ctx);
  EXPECT_EQ(c.s.m.row_text(1).substr(49, 10), std::string(10, ' '));
  EXPECT_EQ(c.s.m.attr_at(1, 50), 0x30);
}

TEST(Capture, StatusLineOffStaysBlank) {
  UiSession s;
  draw_status_line(s.ctx, 0);
  TempDir tmp("capture");
  s.m.dos_dir = tmp.dir.string();
  s.type(name_keys("a.log"));
  capture_toggle(s.ctx);
  EXPECT_EQ(s.ctx.capture_on, 1);
  EXPECT_EQ(s.m.row_text(1), std::string(80, ' '));
}

// Stopping holds the host while the file is written, unless the ring has
// already stopped it.
TEST(Capture, StoppingHoldsAndReleasesTheHost) {
  struct Case {
    const char* name;
    bool cts, throttled;
    std::string sent;
    std::vector<uint8_t> mcr;
  } cases[] = {
      {"xon/xoff", false, false, "\x13\x11", {}},
      {"cts", true, false, "", {0x09, 0x0B}},
      {"already throttled", false, true, "", {}},
      {"already throttled, cts", true, true, "", {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Capturing c;
    c.s.ctx.settings.flow_cts = k.cts;
    comm_setup_line(c.s.ctx);
    if (k.throttled) c.receive(std::string(kRingStop, 'x'));  // the ring holds the host
    size_t sent_before = c.s.m.line_out().size();
    size_t modem_before = c.s.m.line().modem.size();
    capture_toggle(c.s.ctx);
    EXPECT_EQ(c.s.ctx.capture_on, 0);
    EXPECT_EQ(c.s.m.line_out().substr(sent_before), k.sent);
    std::vector<uint8_t> mcr;
    for (size_t i = modem_before; i < c.s.m.line().modem.size(); ++i) {
      const ModemChange& m = c.s.m.line().modem[i];
      mcr.push_back(static_cast<uint8_t>(0x08 | (m.dtr ? 1 : 0) | (m.rts ? 2 : 0)));
    }
    EXPECT_EQ(mcr, k.mcr);
    while (!c.s.ctx.serial.ring.empty()) comm_read_byte(c.s.ctx);
    EXPECT_EQ(c.s.ctx.serial.rx_throttled, 0) << "nobody holds the host once the ring drains";
  }
}

// A name that cannot be opened (or holds a link, which is not followed)
// says so, waits for a key and leaves the screen and capture as they
// were; Esc asks nothing more.
TEST(Capture, FailuresLeaveItOff) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    const char* message;
    const char* link_to = nullptr;  // planted as x.log
    const char* why = nullptr;      // the reason under the message
    bool fifo = false;              // a FIFO planted as x.log, no reader
  } cases[] = {
      {"no such directory", name_keys("nodir/x.log"), "Unable to Open Capture File!", nullptr,
       "No such file or directory"},
      {"empty name", name_keys(""), "Unable to Open Capture File!"},
      {"a link under the name", name_keys("x.log"), "Unable to Open Capture File!", "target",
       "a link, not followed"},
      {"a FIFO under the name", name_keys("x.log"), "Unable to Open Capture File!", nullptr,
       "a FIFO, not a file", true},
      {"esc", {kEsc}, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    UiSession s;
    TempDir tmp("capture");
    s.m.dos_dir = tmp.dir.string();
    if (k.link_to) std::filesystem::create_symlink(tmp.path(k.link_to), tmp.path("x.log"));
    if (k.fifo) {
      ASSERT_EQ(::mkfifo(tmp.path("x.log").c_str(), 0600), 0);
    }
    s.fill_pattern();
    set_cursor(s.ctx, 5, 7);
    Page before = s.page();
    s.type(k.keys);
    if (k.message) s.type({keys::kSpace});
    capture_toggle(s.ctx);
    EXPECT_EQ(s.ctx.capture_on, 0);
    EXPECT_FALSE(s.ctx.tools.capture_buffer);
    EXPECT_EQ(s.page(), before);
    EXPECT_NE(s.find_seen(7, 10, "ORN Text File Capture"), nullptr);
    if (k.message) {
      const Page* p = s.find_seen(8, 10, k.message);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(UiSession::text(*p, 10, 10, 26), "Press Any Key to Continue:");
      if (k.why) {
        EXPECT_EQ(UiSession::text(*p, 12, 10, static_cast<int>(strlen(k.why))), k.why);
      }
    }
    if (k.fifo) {
      EXPECT_TRUE(std::filesystem::is_fifo(tmp.path("x.log"))) << "left in place";
    }
    KeyCode left;
    EXPECT_FALSE(s.m.key_ready(left));
    comm_read_byte(s.ctx);  // no tap is left behind
    EXPECT_EQ(taps_hung(s.ctx), 0);
    if (k.link_to) {
      EXPECT_FALSE(std::filesystem::exists(tmp.path(k.link_to))) << "not made through the link";
    }
  }
}

TEST(Capture, WindowColours) {
  for (bool mono : {false, true}) {
    UiSession s(mono);
    s.type({kEsc});
    capture_toggle(s.ctx);
    const Page* p = s.find_seen(7, 10, "ORN Text File Capture");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(UiSession::attr(*p, 7, 10), mono ? 0x70 : 0xA0);
  }
}

// A full disk closes the file with what it took, ends capture at once and
// says so when the main flow next looks.
TEST(Capture, FullDiskClosesAndTells) {
  UiSession s;
  draw_status_line(s.ctx, 1);
  TempDir tmp("capture");
  s.m.dos_dir = tmp.dir.string();
  s.type(name_keys("full"));
  capture_toggle(s.ctx);
  ASSERT_EQ(s.ctx.capture_on, 1);
  ASSERT_TRUE(fill_disk_under(s.ctx.tools.capture_file));
  // A buffer and a bit: the first write fails.
  const size_t sent = kCaptureBufferSize + 88;
  s.m.line_in(std::string(sent, 'x'));
  for (size_t taken = 0; taken < sent;) {
    s.m.poll();
    while (comm_read_byte(s.ctx) != kNoByte) ++taken;
  }
  EXPECT_EQ(s.ctx.capture_on, 0);
  EXPECT_EQ(s.ctx.tools.capture_file, nullptr);
  EXPECT_EQ(taps_hung(s.ctx), 0);
  EXPECT_FALSE(std::filesystem::exists(tmp.path("full"))) << "an empty capture is not left";
  EXPECT_EQ(s.m.row_text(1).substr(49, 10), "Capture On") << "told later, not mid-sequence";
  s.clear_seen();
  s.type({keys::kSpace});
  capture_report_failure(s.ctx);
  EXPECT_TRUE(seen_anywhere(s, "Disk Full: Capture File Closed!"));
  EXPECT_EQ(s.m.row_text(1).substr(49, 10), std::string(10, ' '));
  EXPECT_EQ(s.m.beeps, 1);
  s.clear_seen();
  capture_report_failure(s.ctx);
  EXPECT_TRUE(s.seen.empty()) << "told once";
}

// On a disk that is really full: a capture file that took nothing is
// removed, one that took a buffer keeps it.
TEST(Capture, AFullDiskLeavesNoEmptyFile) {
  test::FullDisk disk;
  if (!disk.ok()) GTEST_SKIP() << "a small tmpfs needs root";
  for (size_t before_full : {size_t{0}, size_t{kCaptureBufferSize}}) {
    SCOPED_TRACE(before_full);
    UiSession s;
    s.m.dos_dir = disk.dir;
    s.type(name_keys("full"));
    capture_toggle(s.ctx);
    ASSERT_EQ(s.ctx.capture_on, 1);
    s.m.line_in(std::string(before_full, 'a'));
    for (size_t taken = 0; taken < before_full;) {
      s.m.poll();
      while (comm_read_byte(s.ctx) != kNoByte) ++taken;
    }
    disk.fill();
    // The last page may still have room: enough to pass it and fill a buffer.
    for (int i = 0; i < kCaptureBufferSize / 1024 + 8 && s.ctx.capture_on; ++i) {
      s.m.line_in(std::string(1024, 'x'));
      s.m.poll();
      while (!s.ctx.serial.ring.empty()) comm_read_byte(s.ctx);
    }
    EXPECT_EQ(s.ctx.capture_on, 0);
    EXPECT_STREQ(s.ctx.tools.capture_notice, "Disk Full: Capture File Closed!");
    if (before_full) {
      std::string kept = read_file(disk.path("full"));
      EXPECT_EQ(kept.substr(0, before_full), std::string(before_full, 'a'));
      EXPECT_LT(kept.size(), before_full + 8192);
    } else {
      EXPECT_FALSE(std::filesystem::exists(disk.path("full")));
    }
    std::filesystem::remove(disk.path("full"));
    std::filesystem::remove(disk.path(".filler"));
  }
}

}  // namespace
}  // namespace orn
