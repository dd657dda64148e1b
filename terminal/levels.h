// Compatibility levels (52, 100, 200) and the 7-bit or 8-bit introducers
// of the terminal's own replies.
#pragma once

namespace orn {

struct Context;

void set_7bit_prefixes(Context& ctx);
void set_8bit_prefixes(Context& ctx);
void Esc_S7C1T(Context& ctx);
void Esc_S8C1T(Context& ctx);
// CSI Pl ; Pc " p, parameters in ctx.parser.params.
void CSI_DECSCL(Context& ctx);
// CSI ? 2 l.
void enter_vt52(Context& ctx);
// The level part of the soft reset.
void reset_level(Context& ctx);
// The terminal's type as a line names it to the host: VT220, VT100, VT52.
const char* terminal_type_name(const Context& ctx);

}  // namespace orn
