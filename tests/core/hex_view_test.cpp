// The hex view in the running session: Alt-V shows the received bytes as
// rows of offset, hex and text over the display, follows them as they come
// and pages back through the kept ones; the terminal takes every byte under
// it, so Alt-V back shows the screen as if the view had never been open,
// and a capture beside it logs every byte.
#include "ui/hex_view.h"

#include <gtest/gtest.h>

#include <string>

#include "core/program.h"
#include "serial/serial_state.h"
#include "terminal/terminal_state.h"
#include "tests/support/fixture.h"
#include "tests/tools/tools_fixture.h"
#include "tools/capture.h"
#include "ui/display_state.h"
#include "ui/status_line.h"

namespace orn {
namespace {

std::string trimmed(std::string s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

std::string row_of(const uint8_t* page, int row) {
  std::string s;
  for (int c = 0; c < kScreenCols; ++c)
    s += static_cast<char>(page[((row - 1) * kScreenCols + c) * 2]);
  return s;
}

std::string counted(int n) {
  std::string bytes;
  for (int i = 0; i < n; ++i) bytes += static_cast<char>('a' + i % 26);
  return bytes;
}

struct HexSession : test::Session {
  HexSession() {
    open_line();
    draw_status_line(ctx, 1);
    hex_view_listen(ctx);
  }
  // Bytes from the host, taken as the main loop takes them.
  void host(const std::string& bytes) {
    machine.go_on();
    machine.line_in(bytes);
    main_loop(ctx);
  }
  void press(KeyCode k) { dispatch_key(ctx, k); }
  std::string shown(int row) const { return row_of(ctx.plat.shown_page(), row); }
  bool covered() const { return ctx.plat.shown_page() != ctx.plat.video(); }
};

TEST(HexView, RowsAreOffsetHexAndPrintableText) {
  HexSession s;
  s.host("Hello\r\n\x1b[1mX\x7f");
  s.press(keys::kAltV);
  ASSERT_TRUE(s.covered());
  EXPECT_EQ(s.shown(1).substr(0, 29), " Hex view: 13 bytes received ");
  EXPECT_EQ(s.shown(2),
            "00000000  48 65 6C 6C 6F 0D 0A 1B  5B 31 6D 58 7F           |Hello...[1mX.   |  ");
  EXPECT_EQ(trimmed(s.shown(3)), "");
  s.host(std::string("\x80\xFF\x20!", 4));
  EXPECT_EQ(s.shown(2).substr(50, 28), "80 FF 20  |Hello...[1mX... |")
      << "the view follows what comes";
  EXPECT_EQ(trimmed(s.shown(3)), "00000010  21" + std::string(48, ' ') + "|!               |");
  // Offsets, hex and text each in an attribute of its own.
  const uint8_t* page = s.ctx.plat.shown_page();
  auto attr = [&](int row, int col) { return page[((row - 1) * kScreenCols + col - 1) * 2 + 1]; };
  EXPECT_NE(attr(2, 1), attr(2, 11));
  EXPECT_NE(attr(2, 11), attr(2, 62));
}

// The view stands at the newest bytes and pages back through the last
// 16 KiB; a row only partly kept shows what is left of it.
TEST(HexView, FollowsTheNewestAndPagesThroughWhatIsKept) {
  HexSession s;
  s.host(counted(1000));
  s.press(keys::kAltV);
  struct Step {
    KeyCode key;
    const char* top;     // the offset on row 2
    const char* bottom;  // on row 25
    const char* where;   // row 1 after the count
  };
  const Step steps[] = {
      {0, "00000270", "000003E0", "1000 bytes received"},
      {keys::kShiftPgUp, "000000F0", "00000260", "1000 bytes, rows from 000000F0"},
      {keys::kShiftPgUp, "00000000", "00000170", "rows from 00000000"},
      {keys::kShiftPgDn, "00000180", "000002F0", "rows from 00000180"},
      {keys::kShiftPgDn, "00000270", "000003E0", "1000 bytes received "},
  };
  for (const Step& step : steps) {
    if (step.key) s.press(step.key);
    EXPECT_EQ(s.shown(2).substr(0, 8), step.top) << step.where;
    EXPECT_EQ(s.shown(25).substr(0, 8), step.bottom) << step.where;
    EXPECT_NE(s.shown(1).find(step.where), std::string::npos) << s.shown(1);
    EXPECT_EQ(s.shown(1).substr(50), "Shift-PgUp/PgDn  Alt-V:screen ") << "the way back is told";
  }
  EXPECT_EQ(s.shown(25).substr(0, 34), "000003E0  65 66 67 68 69 6A 6B 6C ");
  s.host(counted(20000 - 1000 + 8));  // 20008 in all; from 3624 on kept
  for (int i = 0; i < 100; ++i) s.press(keys::kShiftPgUp);
  EXPECT_EQ(s.shown(2).substr(0, 35), "00000E20" + std::string(27, ' '));
  EXPECT_EQ(s.shown(2).substr(34, 4), " 79 ") << "byte 3624 is the first kept";
  EXPECT_EQ(s.shown(2).substr(60, 10), "|        y");
}

// While the view is open the host's bytes go on to the terminal and the
// keys to the host; leaving shows the screen a session without the view
// would show.
TEST(HexView, TheTerminalGoesOnUnderneath) {
  const std::string before = "\x1b[2J\x1b[Hfirst line\r\n\x1b[7mreverse\x1b[m";
  const std::string during = "\r\nmore\x1b[5;10Hmoved\x1b[1;31m red\r\n";
  HexSession plain, viewed;
  plain.host(before + during);
  viewed.host(before);
  viewed.press(keys::kAltV);
  viewed.host(during);
  viewed.press('x');
  EXPECT_TRUE(viewed.covered()) << "a key for the host leaves the view open";
  EXPECT_EQ(viewed.machine.line_out(), "x");
  viewed.press(keys::kAltV);
  EXPECT_FALSE(viewed.covered());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(viewed.ctx.plat.video()), kVideoBytes),
            std::string(reinterpret_cast<const char*>(plain.ctx.plat.video()), kVideoBytes));
  EXPECT_EQ(viewed.machine.cursor_row(), plain.machine.cursor_row());
  EXPECT_EQ(viewed.machine.cursor_col(), plain.machine.cursor_col());
  EXPECT_EQ(viewed.ctx.term.text_fg, plain.ctx.term.text_fg);
}

TEST(HexView, CaptureLogsEveryByteBesideIt) {
  HexSession s;
  test::TempDir tmp("hexview");
  std::string file = tmp.path("log.bin");
  ASSERT_EQ(capture_open(s.ctx, file.c_str()), nullptr);
  std::string bytes = counted(5000) + "\r\n\x1b[1mbold\x1b[m";
  s.host(bytes.substr(0, 100));
  s.press(keys::kAltV);
  s.host(bytes.substr(100));
  s.press(keys::kAltV);
  capture_close(s.ctx);
  EXPECT_EQ(test::read_file(file), bytes);
  EXPECT_EQ(s.ctx.display.hex_view.fed, bytes.size());
}

// ORN's own commands draw on the live screen: they leave the view first,
// and so does a key of a closed line (its question is drawn there too).
TEST(HexView, LocalCommandsAndAClosedLineLeaveIt) {
  {
    HexSession s;
    s.press(keys::kAltV);
    s.press(keys::kAltL);
    EXPECT_FALSE(s.covered());
    EXPECT_EQ(s.machine.line_out(), "");
  }
  {
    HexSession s;
    s.press(keys::kAltV);
    s.press(keys::kShiftPgUp);
    EXPECT_TRUE(s.covered()) << "its own paging, not the scrollback";
    EXPECT_FALSE(s.ctx.display.scroll_view.open);
  }
  {
    HexSession s;
    s.machine.line_close();
    s.host("");
    ASSERT_TRUE(s.ctx.serial.line_closed);
    s.press(keys::kAltV);
    s.press('x');
    EXPECT_FALSE(s.covered());
  }
}

TEST(TimeStampKey, AltTStampsTheLinesThatFollow) {
  HexSession s;
  s.host("before\r\n");
  s.press(keys::kAltT);
  EXPECT_EQ(s.ctx.settings.timestamps, kStampScreen);
  s.host("one\r\ntwo\r\n");
  EXPECT_EQ(s.machine.row_text(3).substr(0, 5), "one  ") << "begun before Alt-T";
  EXPECT_EQ(s.machine.row_text(4).substr(0, 1), "[");
  EXPECT_EQ(s.machine.row_text(4).substr(15, 3), "two");
  s.press(keys::kAltT);
  s.host("three\r\n");
  EXPECT_EQ(s.machine.row_text(5).substr(0, 5), "three");
  EXPECT_EQ(s.machine.line_out(), "") << "the key is ORN's own";
}

}  // namespace
}  // namespace orn
