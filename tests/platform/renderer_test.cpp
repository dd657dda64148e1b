// The page renderer: only changed cells are written, colours and underline
// follow the adapter's rules, CP437 comes out as UTF-8.
#include "platform/linux/renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/test_machine.h"

namespace orn::linuxhost {
namespace {

// Indexed by the four-bit colour number of an attribute. Entry 6 holds 14h where its neighbours
// hold their own index, because 14h is the value that ega_rgb turns into brown, AA5500h. Entries 8
// to 15 are the low three bits with 38h added.
constexpr uint8_t kDefaultPalette[16] = {0,    1,    2,    3,    4,    5,    0x14, 7,
                                         0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// frame.video points into this same object, so a copied Page would go on showing the cells of the
// one it was copied from. The cursor fields are left as Frame sets them, and the tests count on
// that being row 0, column 0, a visible underline.
struct Page {
  uint8_t video[kVideoBytes];
  Frame frame;
  Page() {
    for (int i = 0; i < kVideoBytes; i += 2) video[i] = ' ', video[i + 1] = 0x07;
    frame.video = video;
    std::memcpy(frame.palette, kDefaultPalette, 16);
    frame.blink = false;
  }
  // Rows and columns count from 0 here but from 1 in the escape sequences: put(4, 9, ...) is drawn
  // at ESC[5;10H. Nothing tells the renderer of the change; it has to find it by comparing cells.
  void put(int row, int col, uint8_t ch, uint8_t attr) {
    video[(row * kScreenCols + col) * 2] = ch;
    video[(row * kScreenCols + col) * 2 + 1] = attr;
  }
};

// Starts from an empty string on each call, so the result is what this one frame added. The
// Renderer remembers what it drew before, so the order of calls within a test matters.
std::string render(Renderer& r, const Frame& f) {
  std::string out;
  r.render(f, out);
  return out;
}

TEST(Renderer, OnlyChangedCellsAreDrawn) {
  Page p;
  Renderer r(ColourDepth::kAnsi16);
  std::string first = render(r, p.frame);
  EXPECT_GT(first.size(), 2000u);     // the whole page
  EXPECT_EQ(render(r, p.frame), "");  // nothing changed, nothing written

  p.put(4, 9, 'X', 0x07);
  // No SGR comes before the X, since attribute 07h is still the pen from the first frame. Drawing
  // moved the terminal's cursor, so the frame ends by putting it back home.
  EXPECT_EQ(render(r, p.frame), "\x1b[5;10HX\x1b[1H");

  // Two neighbours in a new colour: one move, one SGR, two glyphs.
  p.put(10, 0, 'a', 0x1E);
  // 1Eh is foreground 14 on background 1, which gives 93 and 44: the terminal's colour numbers
  // swap the red and blue bits. The b needs no move, as printing the a has already advanced the
  // cursor to it.
  p.put(10, 1, 'b', 0x1E);
  EXPECT_EQ(render(r, p.frame), "\x1b[11H\x1b[0;93;44mab\x1b[1H");

  p.frame.cursor_row = 24;
  p.frame.cursor_col = 79;
  EXPECT_EQ(render(r, p.frame), "\x1b[25;80H");
}

TEST(Renderer, GlobalChangesRedrawThePage) {
  Page p;
  Renderer r(ColourDepth::kAnsi16);
  render(r, p.frame);
  // The cells stay the same through all three steps. A palette register or the blink flag changes
  // what the same attribute bytes look like, so comparing cells alone would miss it.
  p.frame.palette[7] = 0x3F;
  EXPECT_GT(render(r, p.frame).size(), 2000u);
  p.frame.blink = true;
  EXPECT_GT(render(r, p.frame).size(), 2000u);
  r.invalidate();
  EXPECT_GT(render(r, p.frame).size(), 2000u);
}

TEST(Renderer, CursorVisibilityAndShape) {
  Page p;
  Renderer r(ColourDepth::kAnsi16);
  std::string out = render(r, p.frame);
  EXPECT_NE(out.find("\x1b[4 q"), std::string::npos);  // underline shape
  p.frame.cursor_hidden = true;
  // A hidden cursor needs no position, so hiding is the whole output. On its return the new shape
  // goes out before the cursor is made visible.
  EXPECT_EQ(render(r, p.frame), "\x1b[?25l");
  p.frame.cursor_hidden = false;
  p.frame.cursor_block = true;
  EXPECT_EQ(render(r, p.frame), "\x1b[2 q\x1b[?25h");
}

// A page shown over the video page (the scrollback view) is drawn without
// a cursor; taking it away draws back only the cells where the two differ,
// as the video page holds them, and the cursor with them.
TEST(Renderer, AShownPageCoversTheVideoPageUntilTakenAway) {
  TestMachine m;
  uint8_t* video = m.video();
  for (int i = 0; i < kVideoBytes; i += 2) video[i] = 'L', video[i + 1] = 0x07;
  m.bios_set_cursor(5, 5);
  Renderer r(ColourDepth::kAnsi16);
  render(r, frame_of(m));
  uint8_t shown[kVideoBytes];
  std::memcpy(shown, video, kVideoBytes);
  shown[(3 * kScreenCols + 2) * 2] = 'V';
  m.show_page(shown);
  // One cell differs between the two pages, so one glyph is drawn. No move back follows it,
  // because the cursor is now hidden.
  EXPECT_EQ(render(r, frame_of(m)), "\x1b[4;3HV\x1b[?25l");
  video[(10 * kScreenCols) * 2] = 'N';  // the live page moves on unseen
  EXPECT_EQ(render(r, frame_of(m)), "");
  m.show_page(nullptr);
  // Both differences come back in one frame: the covered L, and the N written while the video page
  // was out of sight. The cursor is moved to 5,5, written 6;6, before it is shown again.
  EXPECT_EQ(render(r, frame_of(m)), "\x1b[4;3HL\x1b[11HN\x1b[6;6H\x1b[?25h");
}

// Cells the terminal wrote beyond code page 437: the plane's character is
// drawn while the page holds its stand-in, a wide character once for both
// halves, and a change to either half draws both.
TEST(Renderer, CharactersOfThePlane) {
  Page p;
  PlaneCell plane[kScreenCells]{};
  for (int r = 0; r < kScreenRows; ++r) p.frame.plane[r] = plane + r * kScreenCols;
  Renderer r(ColourDepth::kAnsi16);
  render(r, p.frame);
  auto put = [&](int row, int col, uint32_t code, uint16_t mark = 0) {
    p.put(row, col, '?', 0x07);
    plane[row * kScreenCols + col] = PlaneCell{code, mark, '?', 0x07};
  };
  put(2, 0, 0x20AC);
  EXPECT_EQ(render(r, p.frame), "\x1b[3H\xE2\x82\xAC\x1b[1H");
  p.put(2, 0, '?', 0x70);  // drawn over in another colour: the stand-in
  EXPECT_EQ(render(r, p.frame), "\x1b[3H\x1b[0;30;47m?\x1b[1H");
  p.put(2, 0, '?', 0x07);  // given back
  EXPECT_EQ(render(r, p.frame), "\x1b[3H\x1b[0;37;40m\xE2\x82\xAC\x1b[1H");

  put(4, 10, 0x65E5 | kPlaneWide);
  put(4, 11, kPlaneRight);
  put(4, 12, 'x');
  EXPECT_EQ(render(r, p.frame), "\x1b[5;11H\xE6\x97\xA5x\x1b[1H")
      << "the right half prints nothing; the cursor moved by two";
  p.put(4, 11, 0xC4, 0x07);  // a frame over the right half only
  EXPECT_EQ(render(r, p.frame), "\x1b[5;11H?\xE2\x94\x80\x1b[1H");
  p.put(4, 11, '?', 0x07);
  EXPECT_EQ(render(r, p.frame), "\x1b[5;11H\xE6\x97\xA5\x1b[1H");
  p.put(4, 10, 'a', 0x07);  // the left half written over
  EXPECT_EQ(render(r, p.frame), "\x1b[5;11Ha?\x1b[1H");

  put(6, 0, 'e', 0x301);
  p.put(6, 0, 'e', 0x07);
  plane[6 * kScreenCols].byte = 'e';
  EXPECT_EQ(render(r, p.frame), "\x1b[7He\xCC\x81\x1b[1H");
}

// The flags are copied into the Frame, and they decide how attr is read. With blink off, 9Fh has
// background 9, hence 104; with blink on, the top bit becomes SGR 5 and leaves background 1, hence
// 44. The underline row acts on foregrounds 1 and 9, whatever the background.
struct StyleCase {
  const char* what;
  uint8_t attr;
  bool mono, blink, underline_row;
  const char* ansi;  // the SGR in 16 colours
};

TEST(Renderer, AttributesToSgr) {
  const StyleCase cases[] = {
      {"white on black", 0x07, false, false, false, "\x1b[0;37;40m"},
      {"bright white on blue", 0x1F, false, false, false, "\x1b[0;97;44m"},
      {"brown is yellow", 0x06, false, false, false, "\x1b[0;33;40m"},
      {"dark grey", 0x08, false, false, false, "\x1b[0;90;40m"},
      {"bright background when blink is off", 0x9F, false, false, false, "\x1b[0;97;104m"},
      {"blinking when blink is on", 0x9F, false, true, false, "\x1b[0;5;97;44m"},
      {"blue is not underlined without the underline row", 0x01, false, false, false,
       "\x1b[0;34;40m"},
      {"blue is underlined with the underline row", 0x01, false, false, true, "\x1b[0;4;34;40m"},
      {"bright blue is underlined too", 0x79, false, false, true, "\x1b[0;4;94;47m"},
      {"other colours are not", 0x02, false, false, true, "\x1b[0;32;40m"},
      {"mono normal", 0x07, true, false, false, "\x1b[0;37;40m"},
      {"mono any colour is white", 0x04, true, false, false, "\x1b[0;37;40m"},
      {"mono bright", 0x0F, true, false, false, "\x1b[0;97;40m"},
      {"mono underline", 0x01, true, false, false, "\x1b[0;4;37;40m"},
      {"mono bright underline", 0x09, true, false, false, "\x1b[0;4;97;40m"},
      {"mono 1 on a background is no underline", 0x11, true, false, false, "\x1b[0;37;40m"},
      {"mono reverse", 0x70, true, false, false, "\x1b[0;30;47m"},
      {"mono reverse bright background", 0xF0, true, false, false, "\x1b[0;30;107m"},
      {"mono invisible", 0x00, true, false, false, "\x1b[0;30;40m"},
  };
  // A page in one attribute: the first frame clears, homes and sets the pen.
  const std::string clear = "\x1b[?7l\x1b[0m\x1b[2J\x1b[1H";
  for (const StyleCase& c : cases) {
    Page p;
    p.frame.mono = c.mono;
    p.frame.blink = c.blink;
    p.frame.underline_row = c.underline_row;
    for (int i = 1; i < kVideoBytes; i += 2) p.video[i] = c.attr;
    Renderer r(ColourDepth::kAnsi16);
    std::string out = render(r, p.frame);
    // The two spaces are the first two cells, so this checks that the pen is set before anything
    // is drawn. The search below starts one byte into that SGR and finds another only if the pen
    // was set again on a page of one attribute.
    EXPECT_EQ(out.substr(0, clear.size() + strlen(c.ansi) + 2), clear + c.ansi + "  ") << c.what;
    EXPECT_EQ(out.find("\x1b[0;", clear.size() + 1), std::string::npos) << c.what;
  }
}

TEST(Renderer, PaletteRegistersAndTrueColour) {
  Page p;
  // The display set-up's underline colour: registers 1 and 9 remapped to
  // the ink colour (here red: 4 and 4|38h).
  p.frame.palette[1] = 0x04;
  p.frame.palette[9] = 0x3C;
  p.frame.underline_row = true;
  Renderer r(ColourDepth::kTrueColour);
  render(r, p.frame);
  // Underlining follows the colour number, not the colour shown. 71h has foreground 1, so it is
  // underlined, and register 1 makes it red, 170;0;0. 09h goes through register 9 to light red,
  // 255;85;85. 06h is not underlined and takes brown from register 6.
  p.put(2, 0, 'u', 0x71);
  p.put(2, 1, 'U', 0x09);
  p.put(2, 2, 'g', 0x06);
  EXPECT_EQ(render(r, p.frame),
            "\x1b[3H\x1b[0;4;38;2;170;0;0;48;2;170;170;170mu"
            "\x1b[0;4;38;2;255;85;85;48;2;0;0;0mU"
            "\x1b[0;38;2;170;85;0;48;2;0;0;0mg\x1b[1H");
}

TEST(Renderer, ColourArithmetic) {
  // The low three bits add AAh to blue, green and red, the next three add 55h in the same order.
  // 14h has red at AAh and green at 55h, hence AA5500h.
  EXPECT_EQ(ega_rgb(0x14), 0xAA5500u);  // brown
  EXPECT_EQ(ega_rgb(0x3F), 0xFFFFFFu);
  EXPECT_EQ(ega_rgb(0x38), 0x555555u);
  EXPECT_EQ(ega_rgb(0x01), 0x0000AAu);
  EXPECT_EQ(nearest_ansi(0x0000AA), 4);
  EXPECT_EQ(nearest_ansi(0xAA0000), 1);
  EXPECT_EQ(nearest_ansi(0xFFFF55), 11);
  // 000055h is as far from 0000AAh as from black, 55h either way; the tie has to go to black.
  EXPECT_EQ(nearest_ansi(0x000055), 0);  // a dark palette value
}

TEST(Renderer, Cp437Glyphs) {
  struct {
    uint8_t c;
    const char* utf8;
  } cases[] = {
      {0xC9, "\u2554"}, {0xCD, "\u2550"}, {0xB3, "\u2502"}, {0xDB, "\u2588"}, {0xB0, "\u2591"},
      {0xFE, "\u25A0"}, {0x82, "\u00E9"}, {0x9C, "\u00A3"}, {0xE1, "\u00DF"}, {0x01, "\u263A"},
      {0x7F, "\u2302"}, {0x00, " "},      {'A', "A"},
  };
  for (auto& c : cases) {
    Page p;
    Renderer r(ColourDepth::kAnsi16);
    render(r, p.frame);
    // Codes 00h and 01h would be control characters if sent raw, so they must come out as a space
    // and a face. Code 00h looks like the blank it replaces, yet the cell is drawn again, because
    // the stored bytes differ.
    p.put(2, 3, c.c, 0x07);
    EXPECT_EQ(render(r, p.frame), std::string("\x1b[3;4H") + c.utf8 + "\x1b[1H") << int(c.c);
  }
  // The round trip also proves that no two codes of the upper half share a Unicode character, or
  // one of them would come back as the other.
  for (int c = 0x80; c < 0x100; ++c)
    EXPECT_EQ(unicode_to_cp437_high(cp437_to_unicode(static_cast<uint8_t>(c))), c);
}

}  // namespace
}  // namespace orn::linuxhost
