// The Number window: one of the configuration's numbers becomes the only
// one the dialer calls, until Del takes the choice back.
#include <cstdio>
#include <cstring>

#include "core/context.h"
#include "dialer/dialer.h"
#include "dialer/dialer_state.h"
#include "dialer/phone_entry.h"
#include "platform/key_codes.h"
#include "ui/prompts.h"
#include "ui/scoped_window.h"
#include "ui/screen.h"

namespace orn {

namespace {

// Counts up to the first empty entry, so entries after a gap are not offered. This matches
// next_number(), which also ends the list there.
int filled_entries(const Context& ctx) {
  int n = 0;
  while (n < 10 && ctx.settings.phone_numbers[n][0]) ++n;
  return n;
}

// The entry the selection names, or entry 0 (clearing a stale selection).
int start_entry(Context& ctx, int count) {
  const char* sel = ctx.dialer.selected_number;
  if (!sel[0]) return 0;
  // The selection holds only the number part of an entry, so just its own length is compared. The
  // first entry that begins with it is taken.
  for (int i = 0; i < count; ++i)
    if (std::strncmp(ctx.settings.phone_numbers[i], sel, std::strlen(sel)) == 0) return i;
  forget_selected_number(ctx);
  return 0;
}

void draw_entry(Context& ctx, int i, bool highlight, int fg, int bg) {
  char text[48];
  // Padded to 40 characters, so the highlight bar fills columns 11 to 50, the full width inside
  // the window, whatever the entry's length.
  std::snprintf(text, sizeof text, "%-40.40s", ctx.settings.phone_numbers[i]);
  set_colour(ctx, highlight ? bg : fg, highlight ? fg : bg);
  write_text_at(ctx, 6 + i, 11, text);
  set_colour(ctx, fg, bg);
}

void pick(Context& ctx, int i) {
  forget_selected_number(ctx);
  const char* entry = ctx.settings.phone_numbers[i];
  // Number and label are set together, since dial() does not call first_number() for a selected
  // number and show_call() would have no label for it.
  copy_field(ctx.dialer.selected_number, sizeof ctx.dialer.selected_number, entry_number(entry));
  copy_field(ctx.dialer.host_label, sizeof ctx.dialer.host_label, entry_label(entry));
}

}  // namespace

bool select_number(Context& ctx) {
  int count = filled_entries(ctx);
  if (count < 2) {
    message_box(ctx, count == 0 ? "There are no numbers available!"
                                : "There is only one number for this system!");
    cursor_hide(ctx);
    return false;
  }
  bool colour = colour_display(ctx);
  int fg = 0, bg = colour ? 14 : 7;
  set_colour(ctx, fg, bg);
  // The entries take rows 6 to 5 + count, and the bottom edge lies one row below.
  ScopedWindow window(ctx, 5, 10, 5 + count + 1, 51, 0);
  if (!window.ok()) return false;
  write_text_at(ctx, 5, 11, "Numbers");
  for (int i = 0; i < count; ++i) write_text_at(ctx, 6 + i, 11, ctx.settings.phone_numbers[i]);
  int current = start_entry(ctx, count);
  for (;;) {
    draw_entry(ctx, current, true, fg, bg);
    KeyCode key = kbd_get_key(ctx);
    // The bar is taken off before the key is acted on, so two rows are not highlighted after a
    // move.
    draw_entry(ctx, current, false, fg, bg);
    if (key == 0) return false;  // the machine is ending
    // The high byte is the scan code, which also identifies keys without a character, such as the
    // arrows.
    switch (key >> 8) {
      case 0x01:  // Esc
        return false;
      case 0x1C:  // Enter
      case 0x4E:  // keypad +
        window.close();
        pick(ctx, current);
        return true;
      case 0x48:
        // Both arrows wrap: with three entries, up from 0 gives 2 and down from 2 gives 0.
        current = current == 0 ? count - 1 : current - 1;
        break;
      case 0x50:
        current = current == count - 1 ? 0 : current + 1;
        break;
      case 0x53:  // Del: the dialer goes back to every number
        current = 0;
        // The choice is dropped at once and the window stays open, so a following Esc does not
        // bring it back.
        forget_selected_number(ctx);
        break;
      default:
        break;
    }
  }
}

void forget_selected_number(Context& ctx) {
  // A zero first character means no selection to the code that tests these fields, so the rest of
  // the text can stay.
  ctx.dialer.selected_number[0] = 0;
  ctx.dialer.host_label[0] = 0;
}

}  // namespace orn
