// The pull-down engine.  Decisions use the scan code only, so a plain and
// an Alt letter act alike.  A key code of 0 (the keyboard has gone away)
// counts as Esc.
#include "ui/menus_pulldown.h"

#include "core/context.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "ui/screen.h"
#include "ui/status_line.h"
#include "ui/windows.h"

namespace orn {

namespace {

// Runs one pull-down from its table, from highlighting the title to putting colours and cursor
// back. run_pulldown builds a PullDownRun, opens the window and hands control to read_keys, which
// loops until a key or an action's After::kLeave ends it. Actions share that run: they may close
// its window or store a new cursor, and the clean-up afterwards works with what they left.
void item_colours(const Context& ctx, bool highlighted, int& fg, int& bg) {
  bool colour = colour_display(ctx);
  fg = highlighted ? 7 : colour ? 4 : 0;
  bg = highlighted ? (colour ? 4 : 0) : 7;
}

void draw_title(Context& ctx, const PullDown& m, bool highlighted) {
  int fg, bg;
  if (!highlighted)
    status_colours(ctx, fg, bg);
  else if (colour_display(ctx))
    fg = 7, bg = 4;
  else
    fg = 0, bg = 15;
  set_screen_cursor(ctx, 1, m.title_col);
  put_string(ctx, m.title, fg, bg);
}

void draw_item(PullDownRun& run, int i, bool highlighted) {
  int fg, bg;
  item_colours(run.ctx, highlighted, fg, bg);
  win_locate(run.ctx, run.window, i + 2, 1);
  put_string(run.ctx, run.menu.items[i].text, fg, bg);
}

void move_to(PullDownRun& run, int i) {
  // The old item is repainted plain while run.current still names it; changing the index first
  // would leave two highlights.
  draw_item(run, run.current, false);
  run.current = i;
  draw_item(run, i, true);
}

void open_window(PullDownRun& run) {
  Context& ctx = run.ctx;
  const PullDown& m = run.menu;
  int fg, bg;
  item_colours(ctx, false, fg, bg);
  set_colour(ctx, fg, bg);
  // The handle must be stored before the loop below, since draw_item locates its row through
  // run.window.
  run.window = win_open(ctx, m.top, m.left, m.bottom, m.right, 0);
  win_set_colour(ctx, run.window, fg, bg);
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i) draw_item(run, i, i == 0);
}

const MenuLetter* find_letter(const PullDown& m, uint8_t scan) {
  for (const MenuLetter& l : m.letters)
    if (l.scan == scan) return &l;
  return nullptr;
}

// Returns true when the pull-down is to be left with result 0.
bool on_letter(PullDownRun& run, const MenuLetter& l) {
  // For a pair at items 2 and 3, the letter goes from 2 to 3, and from anywhere else, 3 included,
  // to 2.
  if (l.paired) {
    move_to(run, run.current == l.item ? l.item + 1 : l.item);
    return false;
  }
  if (run.current != l.item) {
    move_to(run, l.item);
    pause_quarters(run.ctx, 1);
  }
  return run.menu.items[l.item].action(run.ctx, run) == After::kLeave;
}

KeyCode read_keys(PullDownRun& run) {
  Context& ctx = run.ctx;
  const PullDown& m = run.menu;
  int n = static_cast<int>(m.items.size());
  for (;;) {
    KeyCode k = kbd_get_key(ctx);
    ctx.key_code = k;
    ctx.key_scan = key_scan(k);
    ctx.key_char = key_char(k);
    // The context keeps the raw key, even a 0; only this local scan code is turned into Esc.
    uint8_t scan = k == 0 ? key_scan(keys::kEsc) : ctx.key_scan;
    if (scan == key_scan(keys::kEsc)) {
      if (m.on_escape) m.on_escape(ctx);
      return 0;
    }
    if (scan == key_scan(keys::kLeft)) return m.left_key;
    if (scan == key_scan(keys::kRight)) return m.right_key;
    if (scan == key_scan(keys::kUp)) {
      // Adding n keeps the dividend from going negative: with 4 items, 0 goes to (0 + 4 - 1) % 4 =
      // 3.
      move_to(run, (run.current + n - 1) % n);
    } else if (scan == key_scan(keys::kDown)) {
      move_to(run, (run.current + 1) % n);
    } else if (scan == key_scan(keys::kEnter) || scan == key_scan(keys::kF1)) {
      if (m.items[run.current].action(ctx, run) == After::kLeave) return 0;
    } else if (const MenuLetter* l = find_letter(m, scan)) {
      if (on_letter(run, *l)) return 0;
    }
  }
}

}  // namespace

void PullDownRun::close() {
  // An action may have closed the window already, and run_pulldown closes it again on the way out;
  // the -1 makes that second call do nothing.
  if (window < 0) return;
  win_close(ctx, window);
  window = -1;
}

void PullDownRun::close_and_pause() {
  close();
  pause_quarters(ctx, 1);
}

void PullDownRun::restore_cursor() { set_cursor(ctx, line, col); }

void PullDownRun::remember_cursor() { get_cursor(ctx, line, col); }

KeyCode run_pulldown(Context& ctx, const PullDown& menu) {
  PullDownRun run{ctx, menu};
  cursor_hide(ctx);
  run.remember_cursor();
  if (ctx.settings.status_line_on) draw_title(ctx, menu, true);
  open_window(run);
  KeyCode result = read_keys(run);
  run.close();
  set_colour(ctx, ctx.settings.fore_colour, ctx.settings.back_colour);
  if (ctx.settings.status_line_on) draw_title(ctx, menu, false);
  // Goes to the position saved on opening, or to the one an action stored later with
  // remember_cursor.
  run.restore_cursor();
  if (ctx.term.cursor_visible) cursor_show(ctx);
  return result;
}

}  // namespace orn
