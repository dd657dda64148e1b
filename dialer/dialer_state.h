// The dialer's and the login script's program-wide records.  `online` and
// `script_active` live in the Context, since the line and the terminal
// read them too.
#pragma once

#include <cstdint>

namespace orn {

struct DialerState {
  // When not empty the dialer calls only this number.
  char selected_number[41]{};
  // Shown after "Host: "; taken from the entry being dialled.
  char host_label[41]{};
  uint16_t current_number = 0;
  // The modem's initialisation string goes out once per program run.
  uint16_t init_sent = 0;
  // Set only by the script's dial; 0: no limit.
  uint16_t redial_limit = 0;
};

}  // namespace orn
