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
  // NULs before each ZMODEM data header: the last ZNULLS value read.
  int znulls = 0;
  // The XMODEM engine's check mode, kept from one transfer to the next.
  bool xmodem_use_crc = false;
};

}  // namespace orn
