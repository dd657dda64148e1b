// The Communications dialog.  A field's value is stored when the field is
// left; the line is programmed only by apply_line.  Baud Rate steps through
// the common rates and takes any other typed into its box.
#include <algorithm>
#include <string>

#include "config/config_state.h"
#include "core/context.h"
#include "platform/com_ports.h"
#include "platform/device_spec.h"
#include "ui/settings.h"
#include "ui/settings_fields.h"

namespace orn {

namespace {

using C = const Context&;

constexpr const char* kPorts[] = {"COM1", "COM2"};
// Each text is padded to the list's longest, since draw_value writes it without clearing the box:
// "CTS " has to cover "XOFF".
constexpr const char* kFlow[] = {"XOFF", "CTS "};
constexpr const char* kBits[] = {"5", "6", "7", "8"};
constexpr const char* kStop[] = {"1", "2"};
constexpr const char* kParity[] = {"None", "Odd ", "Even"};
// The stored code for each kParity index: Even is index 2 but code 3, so the field translates both
// when it loads and when it stores.
constexpr int kParityCodes[] = {0, 1, 3};
// The rates serial consoles, adapters and modems run at; 250000 is DMX's.
constexpr uint32_t kCommonRates[] = {300,     1200,    2400,    4800,    9600,   19200,  38400,
                                     57600,   115200,  230400,  250000,  460800, 500000, 921600,
                                     1000000, 1500000, 2000000, 3000000, 4000000};
constexpr int kRateWidth = 7;

std::string rate_shown(C c) {
  std::string text = std::to_string(c.settings.speed_bps);
  // Right-aligned in the seven cells: 9600 gets three spaces before it. The min keeps the unsigned
  // pad count from wrapping for a longer number.
  return std::string(kRateWidth - std::min<size_t>(text.size(), kRateWidth), ' ') + text;
}

// The next common rate above the one set, after the last the first.
void rate_step(Context& c) {
  // Relies on kCommonRates rising: 9600 goes to 19200, a typed 10000 also to 19200, and 4000000 or
  // more falls through to 300.
  for (uint32_t r : kCommonRates)
    if (r > c.settings.speed_bps) {
      c.settings.speed_bps = r;
      return;
    }
  c.settings.speed_bps = kCommonRates[0];
}

std::string rate_take(Context& c, const std::string& text) {
  long bps = 0;
  std::string why = parse_bps(text, bps);
  // Returned before the store, so a refused text leaves the speed as it was; Run::take_typed shows
  // the reason in a message box.
  if (!why.empty()) return "Baud Rate: " + why;
  c.settings.speed_bps = static_cast<uint32_t>(bps);
  return {};
}

constexpr TypedField kRate{kRateWidth, &rate_shown, &rate_step, &rate_take};

// A setting outside a field's list is shown as one that is in it: an unlisted parity code as None,
// a word length code above 3 as 8. Leaving a field stores the shown index even if it was never
// stepped, so merely passing through writes the listed value back. Baud Rate has no cycle and no
// store; kRate does its work.
const SettingsField kFields[] = {
    {"Comm Port .................. [       ]", kPorts,
     [](C c) { return c.config.pending_port == kCom2Base ? 1 : 0; },
     [](Context& c, int i) { c.config.pending_port = i ? kCom2Base : kCom1Base; },
     StoreWhen::kOnLeave, nullptr, nullptr,
     [](C c, int i) -> const char* {
       // Asked before the step is made, so with one port the field stays on COM1.
       return i == 1 && c.plat.com_count() < 2 ? "There Is No Line On COM2" : nullptr;
     }},
    {"Flow Control ............... [       ]", kFlow,
     [](C c) { return c.settings.flow_cts ? 1 : 0; },
     [](Context& c, int i) { c.settings.flow_cts = static_cast<uint16_t>(i); },
     StoreWhen::kOnLeave},
    {"Word Length ................ [       ]", kBits,
     [](C c) { return c.settings.word_length_code <= 2 ? c.settings.word_length_code : 3; },
     [](Context& c, int i) { c.settings.word_length_code = static_cast<uint16_t>(i); },
     StoreWhen::kOnLeave},
    {"Stop Bits .................. [       ]", kStop,
     [](C c) { return c.settings.stop_bits_code == 1 ? 1 : 0; },
     [](Context& c, int i) { c.settings.stop_bits_code = static_cast<uint16_t>(i); },
     StoreWhen::kOnLeave},
    {"Parity ..................... [       ]", kParity,
     [](C c) { return c.settings.parity_code == 1   ? 1
                      : c.settings.parity_code == 3 ? 2
                                                    : 0; },
     [](Context& c, int i) { c.settings.parity_code = static_cast<uint16_t>(kParityCodes[i]); },
     StoreWhen::kOnLeave},
    {"Baud Rate .................. [       ]",
     {},
     [](C) { return 0; },
     nullptr,
     StoreWhen::kOnLeave,
     nullptr,
     nullptr,
     nullptr,
     &kRate},
};

// Labels start at column 24 and their opening bracket falls on 53, so values go at 54; six fields
// from row 9 end at 14, above the footer on 16.
constexpr FieldDialog kDialog{7,
                              20,
                              18,
                              65,
                              nullptr,
                              0,
                              0,
                              9,
                              24,
                              54,
                              "Type any Baud Rate; <Esc> to Exit",
                              16,
                              24,
                              {0x5F, 0x5E},  // bright white on magenta, values yellow
                              {0x07, 0x0F},  // light grey on black, values bright white
                              kFields,
                              nullptr};

}  // namespace

void communications_dialog(Context& ctx) {
  // Kept and put back in 0-based BIOS terms, not the 1-based ones of set_screen_cursor.
  int line = ctx.plat.cursor_row(), col = ctx.plat.cursor_col();
  run_field_dialog(ctx, kDialog);
  ctx.plat.bios_set_cursor(line, col);
}

}  // namespace orn
