// Placeholder until the ZMODEM engines land.
#include "transfer/engines.h"

namespace orn {
int zmodem_send(Context&, const char*) { return 0; }
int zmodem_receive(Context&, int) { return 0; }
}  // namespace orn
