// The NULs a sender puts before each data header, for a receiver that
// needs time to get ready: ZNULLS from the environment when it is set,
// kept for the calls after it.
#pragma once

namespace orn {
struct Context;
}

namespace orn::zm {

// ZNULLS when it is set, else the last value read.
int read_znulls(Context& ctx);

}  // namespace orn::zm
