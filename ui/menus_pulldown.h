// What every pull-down shares: its title on row 1, its window below it,
// the highlight moved by Up/Down and by letters, Enter/F1 acting on the
// highlighted item, Esc leaving and Left/Right handing over to a
// neighbour.  A pull-down is a table; its actions are small functions.
#pragma once

#include <span>

#include "ui/menus.h"

namespace orn {

struct PullDownRun;

// What the pull-down does after an item's action.
enum class After { kStay, kLeave };
using ItemAction = After (*)(Context&, PullDownRun&);

struct MenuItem {
  const char* text;
  ItemAction action;
};

// A letter (by scan code) for an item.  A paired letter only moves the
// highlight, to `item` or, when it is there already, to `item` + 1.
struct MenuLetter {
  uint8_t scan;
  int item;
  bool paired = false;
};

struct PullDown {
  const char* title;
  int title_col;
  int top, left, bottom, right;
  std::span<const MenuItem> items;
  std::span<const MenuLetter> letters;
  KeyCode left_key, right_key;
  void (*on_escape)(Context&) = nullptr;  // run before Esc leaves
};

// A pull-down while it is open, as its actions see it.
struct PullDownRun {
  Context& ctx;
  const PullDown& menu;
  int window = -1;
  int current = 0;
  int line = 1, col = 1;  // the terminal cursor, put back on leaving

  void close();  // closes the window when it is still open
  void close_and_pause();
  void restore_cursor();
  void remember_cursor();
};

KeyCode run_pulldown(Context& ctx, const PullDown& menu);

}  // namespace orn
