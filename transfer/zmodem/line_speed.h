// The line's speed as both ZMODEM ends use it: it sizes subpackets and the
// garbage allowed before a header.
#pragma once

namespace orn {
struct Context;
}

namespace orn::zm {

// In bit/s.
long line_speed(const Context& ctx);

}  // namespace orn::zm
