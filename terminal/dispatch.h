// What the terminal does with each complete sequence the parser reads.
#pragma once

#include <cstdint>

namespace orn {

struct Context;
struct VtSequence;

void esc_dispatch(Context& ctx, const VtSequence& s);
void csi_dispatch(Context& ctx, const VtSequence& s);
// A VT52 command; for 'Y' the row and column bytes.
void vt52_dispatch(Context& ctx, uint8_t command, uint8_t row, uint8_t column);

}  // namespace orn
