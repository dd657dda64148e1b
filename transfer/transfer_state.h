// The transfer room's program-wide records: each engine's message marker
// (the message shown and the block count when it was shown).
#pragma once

#include <cstdint>

namespace orn {

struct TransferMessage {
  char text[81]{};
  bool shown = false;
  long mark = 0;
};

struct TransferState {
  TransferMessage kermit, xmodem, ymodem, zmodem;
};

}  // namespace orn
