#pragma once

#include "platform/platform.h"

namespace orn {

struct Context;

// Sends the bytes a DEC keyboard would for `key`.
void send_key(Context& ctx, KeyCode key);

}  // namespace orn
