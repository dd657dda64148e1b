// The keyboard map: the pictures' box grid and legends, and the screens
// with Space, Esc, their colours and what they give back.
#include <gtest/gtest.h>

#include "keyboard/keymap_screens.h"
#include "tests/ui/ui_fixture.h"

namespace orn {
namespace {

using keys::kEsc;
using keys::kSpace;
using test::Page;
using test::UiSession;

// Legends at picture (line, column), both 0-based.
struct Legend {
  int page, line, col;
  const char* text;
};

// The padding is part of each comparison, so a legend that is off by one column fails. Borders
// stand every 8 columns, leaving 7 for a legend and 15 (7 + 1 + 7) where two boxes are merged. An
// odd spare column goes to the right: "Do" has 2 blanks before it and 3 after, "Help" in a wide
// box 5 and 6.
TEST(KeymapPicture, LegendsSitCentredInTheirBoxes) {
  const Legend legends[] = {
      {0, 1, 1, "  PF1  "},           {0, 3, 1, "  F11  "},
      {0, 9, 1, " Break "},           {0, 11, 9, "  Do   "},
      {0, 2, 27, "  <--  "},          {0, 2, 35, "     Help      "},
      {0, 8, 27, "Return "},          {0, 14, 59, " Enter "},
      {0, 18, 27, "    InsHere    "}, {0, 6, 51, "PrevScr"},
      {0, 14, 27, "   ,   "},         {0, 18, 43, "     Remov     "},
      {1, 2, 1, " GOLD  "},           {1, 5, 9, "Del Lin"},
      {1, 7, 9, "Und Lin"},           {1, 5, 35, " Page  "},
      {1, 6, 35, "   7   "},          {1, 7, 35, "Command"},
      {1, 9, 59, " Enter "},          {1, 19, 59, " Subst "},
      {1, 8, 27, " Retrn "},          {1, 17, 27, "      Lin      "},
      {1, 19, 43, "     Reset     "},
  };
  for (const Legend& l : legends) {
    auto pic = keymap_picture(l.page);
    EXPECT_EQ(pic[l.line].substr(l.col, strlen(l.text)), l.text)
        << "page " << l.page << " line " << l.line;
  }
}

TEST(KeymapPicture, BordersJoin) {
  auto pic = keymap_picture(0);
  for (const std::string& line : pic) EXPECT_EQ(line.size(), 67u);
  struct Cell {
    int line, col;
    uint8_t c;
  } cells[] = {
      {0, 0, 218},   {0, 8, 194},   {0, 16, 191},  {4, 0, 195},   {4, 8, 197},   {20, 16, 217},
      {0, 17, ' '},  {0, 25, ' '},  {0, 26, 218},  {0, 34, 194},  {0, 42, 196},  {0, 66, 191},
      {4, 26, 195},  {8, 26, 179},  {4, 42, 194},  {8, 42, 197},  {8, 66, 180},  {12, 58, 180},
      {16, 66, 179}, {12, 26, 195}, {20, 34, 196}, {20, 42, 193}, {20, 58, 193}, {20, 66, 217},
  };
  // Plain char may be signed, which would make 218 read as -38, hence the cast to uint8_t before
  // comparing.
  for (const Cell& c : cells)
    EXPECT_EQ(static_cast<uint8_t>(pic[c.line][c.col]), c.c) << c.line << "," << c.col;
}

// The page of ORN's own keys fits the picture's frame: no text runs into
// its last column, where it would be cut.
TEST(KeymapPicture, OwnKeysPageFitsTheFrame) {
  for (const std::string& line : own_keys_page()) {
    EXPECT_EQ(line.size(), 67u);
    EXPECT_EQ(line.substr(65), "  ") << line;
  }
}

}  // namespace
}  // namespace orn
