// The Terminal Configuration dialog.  Most fields take effect at each
// step (UTF-8 at the next received byte and typed key); the character set
// when its field is left; the colours when the
// dialog closes, and only on a colour display.
#include "core/context.h"
#include "platform/ascii.h"
#include "terminal/charsets.h"
#include "terminal/line_stamp.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "ui/screen.h"
#include "ui/settings.h"
#include "ui/settings_fields.h"

namespace orn {

namespace {

using C = const Context&;

// Every choice text is padded to seven characters, the width of the gap between the brackets in
// the field labels. A text's position in its list is the index that the field's getter returns and
// its store function takes.
constexpr const char* kKeypad[] = {"Numeric", "Applic "};
constexpr const char* kCursorKeys[] = {"Normal ", "Applic "};
constexpr const char* kBackspace[] = {"DEL    ", "Backsp "};
constexpr const char* kEnter[] = {"Return ", "LineFd "};
// On comes first, so the getters return 0 for a flag that is set and the store functions write i
// == 0.
constexpr const char* kOnOff[] = {"On     ", "Off    "};
constexpr const char* kDial[] = {"Pulse  ", "Tone   "};
constexpr const char* kShape[] = {"Block  ", "Line   "};
// The order matters: the index is stored unchanged in settings.timestamps and tested as bits, so
// Both (3) is Screen (1) plus Log (2).
constexpr const char* kStamps[] = {"Off    ", "Screen ", "Log    ", "Both   "};
constexpr const char* kLevel[] = {"VT52   ", "VT100  ", "VT200  "};
constexpr const char* kCharset[] = {"ASCII  ", "GRAPHIC", "NRC    ", "IBM    "};
constexpr const char* kColourNames[] = {"WHITE  ", "GREEN  ", "BLUE   ", "BROWN  "};
// Runs parallel to kColourNames: GREEN is index 1 in both and stands for colour 2.
constexpr int kColourNumbers[] = {7, 2, 3, 6};
constexpr int kLevels[] = {52, 100, 200};

// A colour outside the four, such as 4, gives index 0 and so reads as WHITE.
int colour_index(int colour) {
  for (int i = 0; i < 4; ++i)
    if (kColourNumbers[i] == colour) return i;
  return 0;
}

// On a reversed screen the text colour is held in back_colour; close_terminal makes the same
// choice when it stores the new one.
int normal_colour(C ctx) {
  return ctx.term.reverse_screen ? ctx.settings.back_colour : ctx.settings.fore_colour;
}

bool no_printer(C ctx) { return ctx.printer_count == 0; }
bool monochrome(C ctx) { return !colour_display(ctx); }

int charset_now(C ctx) {
  // This test must come before the G sets are looked at: store_charset designates ASCII for IBM
  // too, so the sets alone would read as ASCII.
  if (ctx.settings.dec_charset == 0) return 3;
  switch (ctx.charsets.g_sets[ctx.charsets.gl_index & 3]) {
    case kSetGraphics:
      return 1;
    case kSetNational:
      return 2;
    default:
      return 0;
  }
}

// The inverse of charset_now. IBM (3) clears dec_charset and the other three set it, so GRAPHIC
// (1) gives dec_charset 1 and kSetGraphics.
void store_charset(Context& ctx, int i) {
  static constexpr uint8_t kSets[] = {kSetAscii, kSetGraphics, kSetNational, kSetAscii};
  ctx.settings.dec_charset = i == 3 ? 0 : 1;
  // The set goes into the slot GL is using now, which is the one charset_now reads back.
  designate(ctx, ctx.charsets.gl_index, kSets[i & 3]);
}

// A program line opened from now on gets the locale that goes with it.
void store_utf8(Context& ctx, int i) {
  ctx.settings.utf8 = i == 0;
  ctx.plat.set_line_utf8(i == 0);
}

// The order of the rows is fixed by kNormalField and kBoldField, which pick the two colour fields
// by position; a row added or removed above them must change both constants. The colour rows have
// no store function because close_terminal stores the pair together.
const SettingsField kFields[] = {
    {"Numeric Keypad .............................[       ]", kKeypad,
     [](C c) { return c.kbd.keypad_application ? 1 : 0; },
     [](Context& c, int i) { c.kbd.keypad_application = static_cast<uint8_t>(i); },
     StoreWhen::kOnStep},
    {"Cursor Keypad ..............................[       ]", kCursorKeys,
     [](C c) { return c.kbd.cursor_keys_application ? 1 : 0; },
     [](Context& c, int i) { c.kbd.cursor_keys_application = static_cast<uint8_t>(i); },
     StoreWhen::kOnStep},
    {"Backspace Key ..............................[       ]", kBackspace,
     [](C c) { return c.settings.backspace_code == ascii::kBs ? 1 : 0; },
     [](Context& c, int i) { c.settings.backspace_code = i ? ascii::kBs : ascii::kDel; },
     StoreWhen::kOnStep},
    {"Enter Key ..................................[       ]", kEnter,
     [](C c) { return c.settings.enter_code == ascii::kLf ? 1 : 0; },
     [](Context& c, int i) { c.settings.enter_code = i ? ascii::kLf : ascii::kCr; },
     StoreWhen::kOnStep},
    {"Bell .......................................[       ]", kOnOff,
     [](C c) { return c.settings.bell_on ? 0 : 1; },
     [](Context& c, int i) { c.settings.bell_on = i == 0; }, StoreWhen::kOnStep},
    {"Wrap .......................................[       ]", kOnOff,
     [](C c) { return c.settings.autowrap ? 0 : 1; },
     [](Context& c, int i) { c.settings.autowrap = i == 0; }, StoreWhen::kOnStep},
    {"Local Echo .................................[       ]", kOnOff,
     [](C c) { return c.kbd.local_echo ? 0 : 1; },
     [](Context& c, int i) { c.kbd.local_echo = i == 0; }, StoreWhen::kOnStep},
    {"Time Stamps ................................[       ]", kStamps,
     [](C c) { return c.settings.timestamps & 3; },
     [](Context& c, int i) {
       // True for Screen and Both. The call is made while settings.timestamps still holds the
       // previous choice.
       stamps_switch(c, (i & kStampScreen) != 0);
       c.settings.timestamps = static_cast<uint8_t>(i);
     },
     StoreWhen::kOnStep},
    {"AutoPrint ..................................[       ]", kOnOff,
     [](C c) { return c.printer.auto_print ? 0 : 1; },
     [](Context& c, int i) { c.printer.auto_print = i == 0; }, StoreWhen::kOnStep, &no_printer},
    {"PrintControl ...............................[       ]", kOnOff,
     [](C c) { return c.printer.print_control ? 0 : 1; },
     [](Context& c, int i) { c.printer.print_control = i == 0; }, StoreWhen::kOnStep, &no_printer},
    {"Dial Method ................................[       ]", kDial,
     [](C c) { return c.settings.dial_pulse == 1 ? 0 : 1; },
     [](Context& c, int i) { c.settings.dial_pulse = i == 0; }, StoreWhen::kOnStep},
    {"Cursor Shape ...............................[       ]", kShape,
     [](C c) { return c.settings.cursor_start_line == 0 ? 0 : 1; },
     [](Context& c, int i) {
       c.settings.cursor_start_line = static_cast<int16_t>(i == 0 ? 0 : monochrome(c) ? 11 : 6);
     },
     StoreWhen::kOnStep},
    {"Compatibility Mode .........................[       ]", kLevel,
     [](C c) {
       // Any level other than 52 or 100 shows as VT200.
       return c.settings.terminal_level == 52 ? 0 : c.settings.terminal_level == 100 ? 1 : 2;
     },
     [](Context& c, int i) { c.settings.terminal_level = static_cast<uint8_t>(kLevels[i]); },
     StoreWhen::kOnStep},
    {"Character Set ..............................[       ]", kCharset, &charset_now,
     &store_charset, StoreWhen::kOnLeave},
    {"Normal Color ...............................[       ]", kColourNames,
     [](C c) { return colour_index(normal_colour(c)); }, nullptr, StoreWhen::kOnClose, nullptr,
     &monochrome},
    {"Bold Color .................................[       ]", kColourNames,
     [](C c) {
       // A bold_colour of 0 means bold has no colour of its own, so the field shows the normal
       // colour.
       return colour_index(c.settings.bold_colour ? c.settings.bold_colour : normal_colour(c));
     },
     nullptr, StoreWhen::kOnClose, nullptr, &monochrome},
    {"UTF-8 Host .................................[       ]", kOnOff,
     [](C c) { return c.settings.utf8 ? 0 : 1; }, &store_utf8, StoreWhen::kOnStep},
};

constexpr int kNormalField = 14, kBoldField = 15;

void close_terminal(Context& ctx, const int* values) {
  // Comes before the monochrome return, so it runs on either kind of display.
  print_flush(ctx);
  if (monochrome(ctx)) return;
  SessionSettings& s = ctx.settings;
  int normal = kColourNumbers[values[kNormalField]];
  int bold = kColourNumbers[values[kBoldField]];
  (ctx.term.reverse_screen ? s.back_colour : s.fore_colour) = static_cast<uint16_t>(normal);
  // Equal colours are stored as 0, so bold goes on following the normal colour if that changes
  // later. GREEN for both gives 0; GREEN with BLUE for bold gives 3.
  s.bold_colour = static_cast<uint16_t>(bold == normal ? 0 : bold);
  // These two calls come after both colours are stored, so that they work with the new values.
  underline_on(ctx);
  compute_text_colours(ctx);
}

// The 12 and 57 belong together: a label starts at column 12 and its value at column 57, just
// after the opening bracket. Changing the length of the dotted labels means changing the value
// column too.
constexpr FieldDialog kDialog{4,
                              7,
                              24,
                              69,
                              "Terminal Configuration",
                              4,
                              12,
                              6,
                              12,
                              57,
                              nullptr,
                              0,
                              0,
                              {0x30, 0x30},  // black on cyan
                              {0x07, 0x0F},  // light grey on black, values bright white
                              kFields,
                              &close_terminal};

}  // namespace

void terminal_dialog(Context& ctx) { run_field_dialog(ctx, kDialog); }

}  // namespace orn
