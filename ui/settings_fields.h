// The field dialogs share one scheme: keypad +, Enter (on the keypad or
// not) or Space steps the current field through its cycle, Down/Tab and Up/Shift-Tab move between
// fields (wrapping, passing over skipped ones), Esc closes.  A dialog is a
// table of fields; each says when its value is stored.  A field may also
// take a number typed into its box: digits and Backspace edit it there,
// Enter or leaving the field takes it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace orn {

struct Context;

enum class StoreWhen { kOnStep, kOnLeave, kOnClose };

// A field whose value lives in the settings rather than in its cycle.
struct TypedField {
  int width;  // characters the box holds
  std::string (*shown)(const Context&);
  void (*step)(Context&);  // to the value after the shown one
  // Stores the typed text; why it cannot be taken (the value stays), or
  // empty.
  std::string (*take)(Context&, const std::string& text);
};

struct SettingsField {
  const char* label;
  std::span<const char* const> cycle;
  int (*current)(const Context&);      // index into the cycle at opening
  void (*store)(Context&, int index);  // nullptr: the dialog's close stores it
  StoreWhen when;
  bool (*skipped)(const Context&) = nullptr;  // passed over
  bool (*locked)(const Context&) = nullptr;   // shown, never stepped
  // Why the value at `index` cannot be chosen (shown in a message box, the
  // field keeps its value), or nullptr when it can.
  const char* (*refusal)(const Context&, int index) = nullptr;
  const TypedField* typed = nullptr;  // its cycle is unused
};

struct Attrs {
  uint8_t text, value;
};

struct FieldDialog {
  int top, left, bottom, right;
  const char* title;  // nullptr: none
  int title_row, title_col;
  int first_row, label_col, value_col;
  const char* footer;  // nullptr: none
  int footer_row, footer_col;
  Attrs colour, mono;
  std::span<const SettingsField> fields;
  // After the window has closed, with the shown index of every field.
  void (*on_close)(Context&, const int* values);
};

constexpr int kMaxFields = 17;

void run_field_dialog(Context& ctx, const FieldDialog& d);

// Which field follows `from` in direction `step` (+1 or -1), passing over
// skipped ones.
int next_field(const Context& ctx, std::span<const SettingsField> fields, int from, int step);

}  // namespace orn
