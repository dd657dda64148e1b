// The C0 controls and the parameters a sequence handler reads.
#pragma once

#include <cstdint>

namespace orn {

struct Context;

void term_control(Context& ctx, uint8_t c);
// Parameter i (0-based) as a signed 16-bit number; absent or empty is 0.
int param(const Context& ctx, int i);
// Parameter i with 0 and empty counted as 1 (and so are negatives).
int param_at_least_1(const Context& ctx, int i);
int param_count(const Context& ctx);

}  // namespace orn
