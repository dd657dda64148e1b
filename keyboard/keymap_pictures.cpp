// The pictures are built from a table of key boxes on a grid: each box has
// its block (function keys or keypad), cell, span and three legends per
// page.  Boxes share their borders; where borders meet, the junction
// character follows from which of its four arms are drawn.
#include <cstdint>
#include <cstring>

#include "keyboard/keymap_screens.h"

namespace orn {

namespace {

constexpr int kCellWidth = 8;                            // seven inside plus the shared border
constexpr int kCellHeight = 4;                           // three inside plus the shared border
constexpr int kBlockX[2] = {0, 2 * kCellWidth + 1 + 9};  // 9 spaces between the blocks

struct Legends {
  const char* top;
  const char* middle;
  const char* bottom;
};

struct KeyBox {
  int block, row, col, rows, cols;
  Legends page[2];
};

constexpr KeyBox kBoxes[] = {
    {0, 0, 0, 1, 1, {{"PF1", "", "F11"}, {"", "GOLD", ""}}},
    {0, 0, 1, 1, 1, {{"PF2", "", "F12"}, {"", "HELP", ""}}},
    {0, 1, 0, 1, 1, {{"PF3", "", "F13"}, {"Fnd Nxt", "", "Fnd"}}},
    {0, 1, 1, 1, 1, {{"PF4", "", "F14"}, {"Del Lin", "", "Und Lin"}}},
    {0, 2, 0, 1, 1, {{"Break", "", "Help"}, {"", "", ""}}},
    {0, 2, 1, 1, 1, {{"F6", "", "Do"}, {"", "", ""}}},
    {0, 3, 0, 1, 1, {{"F7", "", "F17"}, {"", "Left", ""}}},
    {0, 3, 1, 1, 1, {{"F8", "", "F18"}, {"", "Right", ""}}},
    {0, 4, 0, 1, 1, {{"F9", "", "F19"}, {"", "Up", ""}}},
    {0, 4, 1, 1, 1, {{"F10", "", "F20"}, {"", "Down", ""}}},
    {1, 0, 0, 1, 1, {{"", "<--", ""}, {"", "<--", ""}}},       // Backspace
    {1, 0, 1, 1, 2, {{"", "Help", ""}, {"", "", ""}}},         // NumLock
    {1, 0, 3, 1, 2, {{"", "Do", ""}, {"", "", ""}}},           // ScrollLock
    {1, 1, 0, 2, 1, {{"", "Return", ""}, {"", "Retrn", ""}}},  // Enter
    {1, 1, 1, 1, 1, {{"", "Find", ""}, {"Page", "7", "Command"}}},
    {1, 1, 2, 1, 1, {{"", "Up", ""}, {"Sect", "8", "Fill"}}},
    {1, 1, 3, 1, 1, {{"", "PrevScr", ""}, {"Append", "9", "Replace"}}},
    {1, 1, 4, 1, 1, {{"", "-", ""}, {"Del Wrd", "-", "Und Wrd"}}},
    {1, 2, 1, 1, 1, {{"", "Left", ""}, {"Advance", "4", "Bottom"}}},
    {1, 2, 2, 1, 1, {{"", "", ""}, {"Bckup", "5", "Top"}}},
    {1, 2, 3, 1, 1, {{"", "Right", ""}, {"Cut", "6", "Paste"}}},
    {1, 2, 4, 3, 1, {{"", "Enter", ""}, {"Enter", "", "Subst"}}},   // +
    {1, 3, 0, 1, 1, {{"", ",", ""}, {"Del Chr", ",", "Und Chr"}}},  // PrtSc/*
    {1, 3, 1, 1, 1, {{"", "Select", ""}, {"Wrd", "1", "ChgCase"}}},
    {1, 3, 2, 1, 1, {{"", "Down", ""}, {"Eol", "2", "Del Eol"}}},
    {1, 3, 3, 1, 1, {{"", "NextScr", ""}, {"Chr", "3", "SpecIns"}}},
    {1, 4, 0, 1, 2, {{"", "InsHere", ""}, {"Lin", "0", "OpenLin"}}},
    {1, 4, 2, 1, 2, {{"", "Remov", ""}, {"Selct", ".", "Reset"}}},
};

enum Arm : uint8_t { kUp = 1, kDown = 2, kLeft = 4, kRight = 8 };

// Box character for each combination of arms (index: up|down|left|right).
constexpr uint8_t kJunction[16] = {
    ' ', 179, 179, 179, 196, 217, 191, 180, 196, 192, 218, 195, 196, 193, 194, 197,
};

struct Canvas {
  uint8_t arms[kKeymapLines][kKeymapWidth]{};
  char text[kKeymapLines][kKeymapWidth]{};

  void hline(int y, int x0, int x1) {
    for (int x = x0; x <= x1; ++x) arms[y][x] |= (x > x0 ? kLeft : 0) | (x < x1 ? kRight : 0);
  }
  void vline(int x, int y0, int y1) {
    for (int y = y0; y <= y1; ++y) arms[y][x] |= (y > y0 ? kUp : 0) | (y < y1 ? kDown : 0);
  }
  void centred(int y, int x0, int width, const char* s) {
    int n = static_cast<int>(std::strlen(s));
    std::memcpy(&text[y][x0 + (width - n) / 2], s, static_cast<size_t>(n));
  }
  void box(const KeyBox& k, int page) {
    int x0 = kBlockX[k.block] + k.col * kCellWidth, x1 = x0 + k.cols * kCellWidth;
    int y0 = k.row * kCellHeight, y1 = y0 + k.rows * kCellHeight;
    hline(y0, x0, x1);
    hline(y1, x0, x1);
    vline(x0, y0, y1);
    vline(x1, y0, y1);
    const Legends& l = k.page[page];
    int width = x1 - x0 - 1;
    centred(y0 + 1, x0 + 1, width, l.top);
    centred((y0 + y1) / 2, x0 + 1, width, l.middle);
    centred(y1 - 1, x0 + 1, width, l.bottom);
  }
};

}  // namespace

std::array<std::string, kKeymapLines> keymap_picture(int page) {
  Canvas c;
  for (const KeyBox& k : kBoxes) c.box(k, page & 1);
  std::array<std::string, kKeymapLines> lines;
  for (int y = 0; y < kKeymapLines; ++y) {
    lines[y].resize(kKeymapWidth);
    for (int x = 0; x < kKeymapWidth; ++x)
      lines[y][x] = c.text[y][x] ? c.text[y][x] : static_cast<char>(kJunction[c.arms[y][x]]);
  }
  return lines;
}

}  // namespace orn
