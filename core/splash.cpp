// The start-up screen: a double frame, the name in large block letters
// with a light-shade shadow, three lines of text and the version line.
// The line is read from its first moment, so a host that asks at connect
// is answered while it is shown.
#include <cstring>
#include <string>

#include "core/early_reports.h"
#include "core/program.h"
#include "ui/display_state.h"
#include "ui/screen.h"

namespace orn {

namespace {

// '#' is a full block; the shadow falls one row down and one column right.
constexpr const char* kLogo[] = {
    "   ########         ###########       ####      ####",
    " ############       ############      #####     ####",
    "####      ####      ####     ####     ######    ####",
    "####      ####      ####     ####     #### ###  ####",
    "####      ####      ############      ####  ### ####",
    "####      ####      ###########       ####   #######",
    "####      ####      ####    ####      ####    ######",
    " ############       ####     ####     ####     #####",
    "   ########         ####      ####    ####      ####",
};
// Nine rows, counted from the table so that ink() and its bounds follow a change to the logo.
constexpr int kLogoRows = sizeof kLogo / sizeof kLogo[0];
constexpr int kLogoIndent = 12;

constexpr const char* kText[] = {
    "A DEC VT52, VT100 and VT220 terminal for serial lines, TCP and programs",
    "with Kermit, XMODEM, YMODEM and ZMODEM file transfer in both directions",
    "Alt-H: help    Alt-K: keyboard map    Alt-X: leave",
};

// True where the logo has a block. Positions outside the table count as blank, because logo_line()
// asks for row -1, for rows past the last one and, for the shadow, for column -1.
bool ink(int r, int c) {
  if (r < 0 || r >= kLogoRows || c < 0) return false;
  return c < static_cast<int>(std::strlen(kLogo[r])) && kLogo[r][c] == '#';
}

// Line i (0..12) of the logo: a blank line, the letters, their shadow row,
// two blank lines.
std::string logo_line(int i) {
  // For i = 0 the row r is -1, so nothing is inked and the line comes out empty. For i = 10, r is
  // 9, past the last letter row, and only the shadow of row 8 remains.
  std::string s(kLogoIndent, ' ');
  int r = i - 1;
  // The rows are 52 wide and the shadow reaches one column further, so 54 columns take in both. A
  // letter block is tested before the shadow and wins where the two meet.
  for (int c = 0; c < 54; ++c) {
    if (ink(r, c))
      s += static_cast<char>(219);
    else if (ink(r - 1, c - 1))
      s += static_cast<char>(176);
    else
      s += ' ';
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s.size() > 63 ? s.substr(0, 63) : s;
}

// Centres within the 78 columns between the frame's sides. The key line is 50 characters long, so
// it gets (78 - 50) / 2 = 14 blanks and, written from column 2, starts in column 16.
std::string centred(const char* text) {
  int width = 78, n = static_cast<int>(std::strlen(text));
  return std::string(n < width ? (width - n) / 2 : 0, ' ') + text;
}

void draw_frame(Context& ctx) {
  set_screen_cursor(ctx, 1, 1);
  write_char(ctx, 201);
  write_hrun(ctx, 205, 78);
  write_char(ctx, 187);
  for (int r = 2; r <= 24; ++r) {
    write_text_at(ctx, r, 1, "\xBA");
    write_text_at(ctx, r, 80, "\xBA");
  }
  set_screen_cursor(ctx, 25, 1);
  write_char(ctx, 200);
  write_hrun(ctx, 205, 78);
  write_text_at(ctx, 25, 80, "\xBC");
}

void draw_text(Context& ctx) {
  // In video mode 3 the logo and the text get different colours; in other modes both stay in
  // colour 7.
  bool colour = ctx.display.video_mode == 3;
  set_colour(ctx, colour ? 11 : 7, 0);
  for (int i = 0; i < 13; ++i) write_text_at(ctx, 4 + i, 2, logo_line(i).c_str());
  if (colour) set_colour(ctx, 10, 0);
  for (int i = 0; i < 3; ++i) write_text_at(ctx, 19 + i, 2, centred(kText[i]).c_str());
  std::string version = std::string(14, ' ') + "ORN version " ORN_VERSION;
  set_colour(ctx, colour ? 11 : 7, 0);
  write_text_at(ctx, 23, 17, version.c_str());
}

}  // namespace

// The line is read meanwhile: each quarter second the host's requests
// that came are answered.
void splash_screen(Context& ctx) {
  EarlyReports early(ctx);
  auto quarter = [&] {
    pause_quarters(ctx, 1);
    early.look();
  };
  underline_off(ctx);
  set_colour(ctx, 7, 0);
  clear_screen(ctx);
  quarter();
  if (ctx.display.video_mode == 3) set_colour(ctx, 4, 0);
  draw_frame(ctx);
  quarter();
  draw_text(ctx);
  for (int q = 0; q < 16; ++q) {
    if (kbd_key_ready(ctx)) {
      kbd_get_key(ctx);
      break;
    }
    quarter();
  }
  underline_on(ctx);
  set_colour(ctx, ctx.settings.fore_colour, ctx.settings.back_colour);
  clear_screen(ctx);
  quarter();
  early.finish();
}

}  // namespace orn
