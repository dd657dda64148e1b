// Placeholder until the Kermit engine lands.
#include "transfer/engines.h"

namespace orn {
int kermit_transfer(Context&, int, const char*) { return 0; }
}  // namespace orn
