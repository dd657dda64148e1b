// The PC text page drawn on an xterm-compatible terminal.
//
// Each frame is compared with the last one drawn, cell by cell (what it
// shows: the page byte or the plane's character, and the attribute); only
// the cells that changed are written, both halves of a wide character
// together, with a cursor move where the run breaks
// and an SGR only where the colours change.  A change of what every cell
// depends on (palette, blink, underline row, mode) redraws the whole page.
// Output goes into a string, so tests read exactly what the tty would get.
//
// Colours: the attribute's foreground and background go through the
// adapter's palette registers (EGA rgbRGB values) and come out as 24-bit
// colour, or as the nearest of the 16 ANSI colours (90-97 and 100-107 for
// the bright ones).  With blink off, attribute bit 7 is a bright background.
// On a colour display with the CRTC underline row set, foregrounds 1 and 9
// are underlined; in mode 7 the MDA rules apply (white, bright, black,
// reverse, and foreground 1 on background 0 underlined).
#pragma once

#include <cstdint>
#include <string>

#include "platform/plane.h"
#include "platform/platform.h"

namespace orn::linuxhost {

enum class ColourDepth { kAnsi16, kTrueColour };

// What the adapter shows, as the platform holds it.
struct Frame {
  const uint8_t* video = nullptr;            // 4000 bytes
  const PlaneCell* plane[kScreenRows] = {};  // each row's code-point plane, or null
  uint8_t palette[16] = {};
  bool mono = false;  // mode 7
  bool blink = true;
  bool underline_row = false;  // CRTC register 14h below 1Fh
  int cursor_row = 0, cursor_col = 0;
  bool cursor_hidden = false;
  bool cursor_block = false;
};

// Frame from a Platform's state.
Frame frame_of(const Platform& p);

// How one cell is drawn.
struct CellStyle {
  uint32_t fg = 0, bg = 0;  // 0xRRGGBB
  bool underline = false;
  bool blinking = false;
  bool operator==(const CellStyle&) const = default;
};
CellStyle cell_style(uint8_t attr, const Frame& f);
// 0xRRGGBB of an EGA palette value (bits 0-2 blue/green/red at 2/3, 3-5 at 1/3).
uint32_t ega_rgb(uint8_t v);
// The ANSI colour 0-15 nearest to a colour.
int nearest_ansi(uint32_t rgb);

class Renderer {
 public:
  explicit Renderer(ColourDepth depth) : depth_(depth) {}
  // Appends to `out` what takes the terminal from the last frame to `f`.
  void render(const Frame& f, std::string& out);
  // The terminal's contents are unknown: the next frame draws everything.
  void invalidate() { valid_ = false; }

 private:
  void sgr(const CellStyle& s, std::string& out);
  void move(int row, int col, std::string& out);

  ColourDepth depth_;
  bool valid_ = false;
  uint8_t last_byte_[kScreenCells]{}, last_attr_[kScreenCells]{};
  CellGlyph last_glyph_[kScreenCells]{};
  uint8_t last_palette_[16]{};
  bool last_mono_ = false, last_blink_ = false, last_ul_ = false;
  CellStyle pen_;
  bool pen_valid_ = false;
  int at_row_ = -1, at_col_ = -1;  // where the terminal's cursor is
  int cur_row_ = -1, cur_col_ = -1;
  int cur_visible_ = -1, cur_block_ = -1;
};

}  // namespace orn::linuxhost
