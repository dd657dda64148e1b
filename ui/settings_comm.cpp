// The Communications dialog.  A field's value is stored when the field is
// left; the line is programmed only by apply_line.  The speeds after 19200
// continue the Baud Rate cycle.
#include "config/config_state.h"
#include "core/context.h"
#include "platform/com_ports.h"
#include "ui/settings.h"
#include "ui/settings_fields.h"

namespace orn {

namespace {

using C = const Context&;

constexpr const char* kPorts[] = {"COM1", "COM2"};
constexpr const char* kFlow[] = {"XOFF", "CTS "};
constexpr const char* kBits[] = {"5", "6", "7", "8"};
constexpr const char* kStop[] = {"1", "2"};
constexpr const char* kParity[] = {"None", "Odd ", "Even"};
constexpr int kParityCodes[] = {0, 1, 3};
// The field is five wide; 115200 is shown as 115k2.
constexpr const char* kBaud[] = {"  300", " 1200", " 2400", " 4800", " 9600",
                                 "19200", "38400", "57600", "115k2"};
constexpr int kBaudIndices[] = {2, 4, 5, 6, 7, 8, 9, 10, 11};

int baud_now(C c) {
  for (int i = 0; i < 9; ++i)
    if (kBaudIndices[i] == c.settings.baud_index) return i;
  return 1;
}

const SettingsField kFields[] = {
    {"Comm Port .................. [     ]", kPorts,
     [](C c) { return c.config.pending_port == kCom2Base ? 1 : 0; },
     [](Context& c, int i) { c.config.pending_port = i ? kCom2Base : kCom1Base; },
     StoreWhen::kOnLeave, nullptr, nullptr,
     [](C c, int i) -> const char* {
       return i == 1 && c.plat.com_count() < 2 ? "There Is No Line On COM2" : nullptr;
     }},
    {"Flow Control ............... [     ]", kFlow, [](C c) { return c.settings.flow_cts ? 1 : 0; },
     [](Context& c, int i) { c.settings.flow_cts = static_cast<uint16_t>(i); },
     StoreWhen::kOnLeave},
    {"Word Length ................ [     ]", kBits,
     [](C c) { return c.settings.word_length_code <= 2 ? c.settings.word_length_code : 3; },
     [](Context& c, int i) { c.settings.word_length_code = static_cast<uint16_t>(i); },
     StoreWhen::kOnLeave},
    {"Stop Bits .................. [     ]", kStop,
     [](C c) { return c.settings.stop_bits_code == 1 ? 1 : 0; },
     [](Context& c, int i) { c.settings.stop_bits_code = static_cast<uint16_t>(i); },
     StoreWhen::kOnLeave},
    {"Parity ..................... [     ]", kParity,
     [](C c) { return c.settings.parity_code == 1   ? 1
                      : c.settings.parity_code == 3 ? 2
                                                    : 0; },
     [](Context& c, int i) { c.settings.parity_code = static_cast<uint16_t>(kParityCodes[i]); },
     StoreWhen::kOnLeave},
    {"Baud Rate .................. [     ]", kBaud, &baud_now,
     [](Context& c, int i) { c.settings.baud_index = static_cast<uint16_t>(kBaudIndices[i]); },
     StoreWhen::kOnLeave},
};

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
                              "Press <Esc> to Exit",
                              16,
                              24,
                              {0x5F, 0x5E},  // bright white on magenta, values yellow
                              {0x07, 0x0F},  // light grey on black, values bright white
                              kFields,
                              nullptr};

}  // namespace

void communications_dialog(Context& ctx) {
  int line = ctx.plat.cursor_row(), col = ctx.plat.cursor_col();
  run_field_dialog(ctx, kDialog);
  ctx.plat.bios_set_cursor(line, col);
}

}  // namespace orn
