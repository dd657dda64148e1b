/*
 * Runs a dialog from its table of fields: run_field_dialog loads the index of each field, opens
 * the window and loops on keys until one closes it. A key goes first to Run::type, which keeps
 * digits for a number box, and only then to action_for, whose answer steps the field or leaves it.
 * Run holds the shown indexes, the current field and the digits not yet taken; those digits belong
 * to the current field, so leave_field must run before `current` changes.
 */
#include "ui/settings_fields.h"

#include "core/context.h"
#include "ui/display_state.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace orn {

namespace {

enum class Action { kNone, kStep, kNext, kPrevious, kClose };

Action action_for(KeyCode k) {
  uint8_t scan = key_scan(k);
  if (k == 0 || scan == key_scan(keys::kEsc)) return Action::kClose;
  // Enter and Space too: a keyboard may have no keypad, and a terminal
  // may send keypad Enter as Enter.
  if (scan == key_scan(keys::kKeypadPlus) || k == keys::kKeypadEnter || k == keys::kEnter ||
      k == keys::kSpace)
    return Action::kStep;
  if (scan == key_scan(keys::kDown) || k == keys::kTab) return Action::kNext;
  if (scan == key_scan(keys::kUp) || k == keys::kShiftTab) return Action::kPrevious;
  return Action::kNone;
}

bool is_digit(KeyCode k) {
  uint8_t c = key_char(k);
  return c >= '0' && c <= '9';
}

struct Run {
  Context& ctx;
  const FieldDialog& d;
  Attrs attrs;
  int values[kMaxFields]{};
  int current = 0;
  std::string typing;  // digits typed into the current field's box

  int row(int i) const { return d.first_row + i; }
  void draw_value(int i) {
    ctx.display.current_attr = attrs.value;
    const TypedField* t = d.fields[i].typed;
    if (!t) {
      write_text_at(ctx, row(i), d.value_col, d.fields[i].cycle[values[i]]);
      set_screen_cursor(ctx, row(current), d.value_col);
      return;
    }
    std::string text = i == current && !typing.empty() ? typing : t->shown(ctx);
    // Padded so that a shorter number wipes the digits drawn before it.
    text.resize(static_cast<size_t>(t->width), ' ');
    write_text_at(ctx, row(i), d.value_col, text.c_str());
    int at = i == current && !typing.empty() ? static_cast<int>(typing.size()) : 0;
    // Whichever field was drawn, the cursor goes back to the current one, behind the typed digits
    // if there are some.
    set_screen_cursor(ctx, row(current), d.value_col + at);
  }
  // A key that edits the typed number; false when it is no such key.
  bool type(KeyCode k) {
    const TypedField* t = d.fields[current].typed;
    if (!t) return false;
    if (is_digit(k) && static_cast<int>(typing.size()) < t->width) {
      typing += static_cast<char>(key_char(k));
    } else if (k == keys::kBackspace && !typing.empty()) {
      typing.pop_back();
    } else {
      // A digit that finds the box full is swallowed: at width 7 the eighth does nothing.
      // Backspace on an empty box is not taken and ends up as kNone.
      return is_digit(k);
    }
    draw_value(current);
    return true;
  }
  void take_typed() {
    const TypedField* t = d.fields[current].typed;
    if (!t || typing.empty()) return;
    std::string text = std::move(typing);
    // Cleared before take runs, so a refused number is gone and draw_value shows the stored one
    // again.
    typing.clear();
    if (std::string why = t->take(ctx, text); !why.empty()) message_box(ctx, why.c_str());
    draw_value(current);
  }
  void leave_field() {
    take_typed();
    const SettingsField& f = d.fields[current];
    if (f.when == StoreWhen::kOnLeave && f.store) f.store(ctx, values[current]);
  }
  void step() {
    const SettingsField& f = d.fields[current];
    if (f.locked && f.locked(ctx)) return;
    if (f.typed) {
      // With digits waiting, Enter only takes them; stepping on from there needs a second press.
      if (typing.empty()) f.typed->step(ctx);
      take_typed();
      draw_value(current);
      return;
    }
    int next = (values[current] + 1) % static_cast<int>(f.cycle.size());
    if (const char* why = f.refusal ? f.refusal(ctx, next) : nullptr) {
      message_box(ctx, why);
      set_screen_cursor(ctx, row(current), d.value_col);
      return;
    }
    values[current] = next;
    draw_value(current);
    if (f.when == StoreWhen::kOnStep && f.store) f.store(ctx, values[current]);
  }
  void draw_all();
};

void Run::draw_all() {
  ctx.display.current_attr = attrs.text;
  if (d.title) write_text_at(ctx, d.title_row, d.title_col, d.title);
  if (d.footer) write_text_at(ctx, d.footer_row, d.footer_col, d.footer);
  for (int i = 0; i < static_cast<int>(d.fields.size()); ++i) {
    ctx.display.current_attr = attrs.text;
    write_text_at(ctx, row(i), d.label_col, d.fields[i].label);
    draw_value(i);
  }
}

}  // namespace

int next_field(const Context& ctx, std::span<const SettingsField> fields, int from, int step) {
  int n = static_cast<int>(fields.size());
  int i = from;
  for (int tries = 0; tries < n; ++tries) {
    // Adding n keeps the index from going negative: with 6 fields, -1 from 0 gives 5. The n tries
    // end at `from` itself, which is also the answer when all are skipped.
    i = (i + step + n) % n;
    if (!fields[i].skipped || !fields[i].skipped(ctx)) return i;
  }
  return from;
}

void run_field_dialog(Context& ctx, const FieldDialog& d) {
  Run run{ctx, d, colour_display(ctx) ? d.colour : d.mono};
  int n = static_cast<int>(d.fields.size());
  for (int i = 0; i < n && i < kMaxFields; ++i) run.values[i] = d.fields[i].current(ctx);
  if (d.fields[0].skipped && d.fields[0].skipped(ctx))
    run.current = next_field(ctx, d.fields, 0, 1);
  ctx.display.current_attr = run.attrs.text;
  int w = win_open(ctx, d.top, d.left, d.bottom, d.right, 0);
  // Without a window nothing is stored and on_close is not called.
  if (w < 0) return;
  run.draw_all();
  set_screen_cursor(ctx, run.row(run.current), d.value_col);
  cursor_show(ctx);
  for (Action a = Action::kNone; a != Action::kClose;) {
    KeyCode k = kbd_get_key(ctx);
    if (run.type(k)) continue;
    a = action_for(k);
    if (a == Action::kStep) {
      run.step();
    } else if (a == Action::kNext || a == Action::kPrevious || a == Action::kClose) {
      // Esc passes here too, so closing stores the current field; it does not cancel.
      run.leave_field();
      if (a != Action::kClose)
        run.current = next_field(ctx, d.fields, run.current, a == Action::kNext ? 1 : -1);
      set_screen_cursor(ctx, run.row(run.current), d.value_col);
    }
  }
  cursor_hide(ctx);
  win_close(ctx, w);
  // Neither step nor leave_field stores a kOnClose field, so its index reaches the settings only
  // through this call.
  if (d.on_close) d.on_close(ctx, run.values);
}

}  // namespace orn
