// The dialer's and the login script's program-wide records.
#pragma once

#include <cstdint>

namespace orn {

struct DialerState {};

}  // namespace orn
