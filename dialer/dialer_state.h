// The dialer's and the login script's program-wide records.  `online`
// lives in the Context, since the line reads it too.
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
  // A login script runs (its dial does not start another, nor waits for a
  // key); asked through script_running.
  uint8_t script_running = 0;
};

}  // namespace orn
