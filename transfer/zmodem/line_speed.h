// The line's speed as both ZMODEM ends use it: it sizes subpackets and the
// garbage allowed before a header.
#pragma once

namespace orn {
struct Context;
}

namespace orn::zm {

// In bit/s.
long line_speed(const Context& ctx);
// The line carries bytes as fast as both ends take them (a pty, TCP, a
// program), so a stream may go out in large writes.
bool line_paces_itself(const Context& ctx);

}  // namespace orn::zm
