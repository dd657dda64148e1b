// Row 1: drawn only when it is off, removed only when it is on, with its
// fields where they belong and the terminal cursor left alone.
#include "ui/status_line.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace orn
