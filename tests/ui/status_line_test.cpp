// Row 1: drawn only when it is off, removed only when it is on, with its
// fields where they belong and the terminal cursor left alone.
#include "ui/status_line.h"

#include <gtest/gtest.h>

#include "serial/serial_state.h"
#include "tests/ui/ui_fixture.h"

namespace orn {
namespace {

using test::UiSession;

TEST(StatusLine, FieldsColoursAndLabel) {
  struct Case {
    bool mono;
    const char* system_name;
    const char* config_path;
    bool capture;
    const char* label;
  } cases[] = {
      {false, "", "C:\\VT\\myhost.vt", false, "Myhost  "},
      {true, "Unix", "HOST.VT", true, "Unix    "},
      {false, "", "LONGNAMEX.VT", true, "Longname"},
  };
  for (const Case& c : cases) {
    UiSession s(c.mono);
    set_text(s.ctx.settings.system_name, c.system_name);
    set_text(s.ctx.config_path, c.config_path);
    s.ctx.capture_on = c.capture;
    set_cursor(s.ctx, 5, 9);
    draw_status_line(s.ctx, 1);
    EXPECT_EQ(s.ctx.settings.status_line_on, 1);
    std::string row = s.m.row_text(1);
    EXPECT_EQ(row.substr(0, 29), " \xFE    File   Settings   Modem");
    EXPECT_EQ(row.substr(49, 10), c.capture ? "Capture On" : std::string(10, ' '));
    EXPECT_EQ(row.substr(66, 5), "ORN: ");
    EXPECT_EQ(row.substr(71, 8), c.label);
    for (int col : {1, 40, 80}) EXPECT_EQ(s.m.attr_at(1, col), c.mono ? 0x70 : 0x30) << col;
    EXPECT_EQ(s.m.cursor_row(), 5);
    EXPECT_EQ(s.m.cursor_col(), 8);
    EXPECT_FALSE(s.m.cursor_hidden());
  }
}

TEST(StatusLine, OnlyAChangeOfStateTouchesRowOne) {
  UiSession s;
  s.ctx.settings.fore_colour = 7;
  s.ctx.settings.back_colour = 1;
  draw_status_line(s.ctx, 1);
  s.m.video()[(40 - 1) * 2] = '#';  // "(Hold)" or a lock letter written meanwhile
  draw_status_line(s.ctx, 1);
  EXPECT_EQ(s.m.char_at(1, 40), '#') << "drawing a line that is on changes nothing";
  draw_status_line(s.ctx, 0);
  EXPECT_EQ(s.ctx.settings.status_line_on, 0);
  EXPECT_EQ(s.m.row_text(1), std::string(80, ' '));
  EXPECT_EQ(s.m.attr_at(1, 1), 0x17) << "blank in the terminal's colours";
  s.m.video()[(40 - 1) * 2] = '#';
  draw_status_line(s.ctx, 0);
  EXPECT_EQ(s.m.char_at(1, 40), '#');
}

// The line state's field says the port, speed and format while it has no
// state to show, and says them again when the state clears.
TEST(StatusLine, TheFreeFieldShowsPortSpeedAndFormat) {
  struct Case {
    uint16_t port;
    uint32_t bps;
    uint16_t bits, parity, stop;
    const char* shown;
  } cases[] = {
      {kCom1Base, 115200, 3, 0, 0, "COM1 115200 8N1"}, {kCom2Base, 110, 2, 3, 1, "COM2 110 7E2   "},
      {kCom1Base, 9600, 0, 1, 0, "COM1 9600 5O1  "},   {kCom1Base, 300, 3, 5, 0, "COM1 300 8M1   "},
      {kCom1Base, 1200, 3, 7, 1, "COM1 1200 8S2  "},
  };
  for (const Case& c : cases) {
    UiSession s;
    SessionSettings& st = s.ctx.settings;
    st.port_base = c.port;
    st.speed_bps = c.bps;
    st.word_length_code = c.bits;
    st.parity_code = c.parity;
    st.stop_bits_code = c.stop;
    draw_status_line(s.ctx, 1);
    EXPECT_EQ(s.m.row_text(1).substr(32, 15), c.shown);
  }
  UiSession s;
  s.ctx.settings.speed_bps = 115200;
  draw_status_line(s.ctx, 1);
  s.ctx.serial.line_closed = 1;
  draw_line_state(s.ctx);
  EXPECT_EQ(s.m.row_text(1).substr(32, 15), "Line Closed    ");
  s.ctx.serial.line_closed = 0;
  draw_line_state(s.ctx);
  EXPECT_EQ(s.m.row_text(1).substr(32, 15), "COM1 115200 8N1");
  s.ctx.serial.held_shown = 1;  // as serial/ sets it before the call
  show_keys_held(s.ctx, true);
  EXPECT_EQ(s.m.row_text(1).substr(32, 15), "XOFF: 0 Keys Wa");
  s.ctx.serial.held_shown = 0;
  show_keys_held(s.ctx, false);
  EXPECT_EQ(s.m.row_text(1).substr(32, 15), "COM1 115200 8N1") << "not a blank field";
}

// A device line shows its speed and format; any other line its kind and
// what it reaches, never a speed.  While capture is on the field stops
// before "Capture On".
TEST(StatusLine, TheFieldNamesTheLine) {
  struct Case {
    const char* spec;
    uint16_t port;
    uint32_t bps;
    bool capture;
    const char* shown;  // columns 33 to 62
  } cases[] = {
      {"/dev/ttyUSB0,1500000", kCom1Base, 1500000, false, "COM1 1500000 8N1"},
      {"/dev/ttyS1", kCom2Base, 4000000, true, "COM2 4000000 8N1 Capture On"},
      {"exec:bash", kCom1Base, 1200, false, "COM1 exec bash"},
      {"exec:/usr/bin/ssh -p 2222 me@host", kCom1Base, 1200, false,
       "COM1 exec ssh -p 2222 me@host"},
      {"exec:./run /tmp/x", kCom1Base, 1200, false, "COM1 exec run /tmp/x"},
      {"telnet:bbs.example:23", kCom1Base, 1200, false, "COM1 telnet bbs.example:23"},
      {"telnet:bbs.example:23", kCom1Base, 1200, true, "COM1 telnet bbs. Capture On"},
      {"tcp:10.0.0.7:4001", kCom2Base, 9600, false, "COM2 tcp 10.0.0.7:4001"},
      {"modem:", kCom1Base, 2400, false, "COM1 modem"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    UiSession s;
    s.m.line_specs[port_index(c.port)] = c.spec;
    s.ctx.settings.port_base = c.port;
    s.ctx.settings.speed_bps = c.bps;
    s.ctx.capture_on = c.capture;
    draw_status_line(s.ctx, 1);
    std::string want = c.shown;
    want.resize(30, ' ');
    EXPECT_EQ(s.m.row_text(1).substr(32, 30), want);
    EXPECT_EQ(s.m.row_text(1).substr(63, 2), "  ") << "the lock keys' columns";
  }
}

// A line programmed anew (the Settings menu, a modem's CONNECT speed)
// shows its new speed without waiting for row 1 to be drawn again.
TEST(StatusLine, ANewSpeedShowsAtOnce) {
  UiSession s;
  s.ctx.commands.show_line_format = &show_line_format;
  draw_status_line(s.ctx, 1);
  set_cursor(s.ctx, 7, 3);
  s.ctx.settings.speed_bps = 2400;
  comm_setup_line(s.ctx);
  EXPECT_EQ(s.m.row_text(1).substr(32, 15), "COM1 2400 8N1  ");
  EXPECT_EQ(s.m.attr_at(1, 33), 0x30);
  EXPECT_EQ(s.m.cursor_row(), 7);
  EXPECT_EQ(s.m.cursor_col(), 2);
  draw_status_line(s.ctx, 0);
  s.ctx.settings.speed_bps = 115200;
  comm_setup_line(s.ctx);
  EXPECT_EQ(s.m.row_text(1), std::string(80, ' ')) << "row 1 off stays off";
}

}  // namespace
}  // namespace orn
