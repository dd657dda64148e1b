// Replies to the host's questions, introduced by the current CSI prefix.
#pragma once

namespace orn {

struct Context;

void report_primary_da(Context& ctx);
void report_secondary_da(Context& ctx);
// CSI Pn n.
void report_status(Context& ctx, int pn);
// CPR for a position the caller knows (the start-up screen's answer).
void report_cursor_position(Context& ctx, int line, int column);
// CSI ? Pn n, one parameter.
void report_private_status(Context& ctx, int pn);
// VT52 ESC Z: ESC / Z, whatever the prefixes.
void report_vt52_identify(Context& ctx);

}  // namespace orn
