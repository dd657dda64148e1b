// The transfer room's program-wide records: each engine's message marker
// (the message shown and the block count when it was shown) and the
// panel's progress line.
#pragma once

#include <cstdint>

namespace orn {

struct TransferMessage {
  char text[81]{};
  bool shown = false;
  long mark = 0;
};

// The panel's progress line for the file it shows: where the rate is
// counted from and when the line was last drawn.
struct PanelProgress {
  bool running = false;
  uint32_t start = 0;  // tick of the first count
  long start_done = 0;
  long last_done = 0;
  uint32_t shown = 0;  // tick of the last drawing
};

struct TransferState {
  // The running transfer's job asked for no panel (a login script's).
  bool panel_quiet = false;
  TransferMessage kermit, xmodem, ymodem, zmodem;
  // NULs before each ZMODEM data header: the last ZNULLS value read.
  int znulls = 0;
  // The XMODEM engine's check mode, kept from one transfer to the next.
  bool xmodem_use_crc = false;
  PanelProgress progress;
};

}  // namespace orn
