// Placeholder until the XMODEM and YMODEM engines land.
#include "transfer/engines.h"

namespace orn {
int xmodem_send(Context&, std::FILE*, int) { return 0; }
int xmodem_receive(Context&, std::FILE*, int) { return 0; }
int ymodem_send(Context&, const char*, int) { return 0; }
int ymodem_receive(Context&) { return 0; }
}  // namespace orn
