// The pull-downs as the tests know them: where each opens, its items and
// neighbours, and how a page shows it and its highlight.
#pragma once

#include <string>
#include <vector>

#include "tests/ui/ui_fixture.h"
#include "ui/menus.h"

namespace orn::test {

struct MenuCase {
  const char* name;
  KeyCode (*open)(Context&);
  const char* title;
  int title_col;
  int top, left, bottom, right;
  std::vector<std::string> items;
  KeyCode left_key, right_key;
};

inline const std::vector<MenuCase>& menus() {
  static const std::vector<MenuCase> m = {
      {"system",
       &system_menu,
       " \xFE ",
       1,
       2,
       1,
       9,
       11,
       {" Exit    ", " Suspend ", " DOS     ", " Help    "},
       keys::kAltM,
       keys::kAltF},
      {"file",
       &file_menu,
       " File ",
       6,
       2,
       5,
       16,
       22,
       {" Kermit Send    ", " Kermit Receive ", " Xmodem Send    ", " Xmodem Receive ",
        " Ymodem Send    ", " Ymodem Receive ", " Zmodem Send    ", " Zmodem Receive ",
        " Text Upload    ", " Log File       ", " Screen Image   "},
       keys::kAltX,
       keys::kAltS},
      {"modem",
       &modem_menu,
       " Modem ",
       24,
       2,
       24,
       9,
       33,
       {" Dial   ", " Script ", " Hangup ", " Number "},
       keys::kAltS,
       keys::kAltX},
  };
  return m;
}

inline uint8_t item_attr(bool mono, bool highlighted) {
  if (highlighted) return mono ? 0x07 : 0x47;
  return mono ? 0x70 : 0x74;
}

// The window of `m` is on the page (its double top-left corner).
inline bool shows(const Page& p, const MenuCase& m) {
  return UiSession::ch(p, m.top, m.left) == 201 && UiSession::ch(p, m.bottom, m.right) == 188;
}

// The highlighted item on each page the menu was seen on, repeats dropped.
inline std::vector<int> highlights(const UiSession& s, const MenuCase& m, bool mono = false) {
  std::vector<int> seq;
  for (const Page& p : s.seen) {
    if (!shows(p, m)) continue;
    for (int i = 0; i < static_cast<int>(m.items.size()); ++i)
      if (UiSession::attr(p, m.top + 2 + i, m.left + 1) == item_attr(mono, true) &&
          (seq.empty() || seq.back() != i))
        seq.push_back(i);
  }
  return seq;
}

}  // namespace orn::test
