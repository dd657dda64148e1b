#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace orn {

struct Context;

// Sends the bytes a DEC keyboard would for `key`.
void send_key(Context& ctx, KeyCode key);
// Sends a function-key string (as long as a settings field at most) in
// the caret notation.
void send_function_string(Context& ctx, const char* text);
// Puts a byte into the receive ring as if the host had sent it.
void echo_local(Context& ctx, uint8_t b);

}  // namespace orn
