// What a control sequence does once it has been read: cursor movement,
// erasing, insert and delete, tab stops, modes, rendition, margins,
// selective erase and protection, and the soft reset.
#pragma once

namespace orn {

struct Context;

// The rest of a control sequence after CSI; returns kSeqDone, kSeqAbandon
// or kSeqRestart.
int control_sequence(Context& ctx);
// Act on one read sequence, parameters in ctx.parser.params.
int control_function(Context& ctx, int final);
void private_function(Context& ctx, int final);
void soft_reset(Context& ctx);
// Tab stops every 8 columns (9, 17, ..., 73).
void default_tab_stops(Context& ctx);

}  // namespace orn
