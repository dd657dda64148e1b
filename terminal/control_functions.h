// What a control sequence does once it has been read: cursor movement,
// erasing, insert and delete, tab stops, modes, rendition, margins,
// selective erase and protection, and the soft reset.
#pragma once

namespace orn {

struct Context;

// A plain control function (no marker, no intermediate), parameters in
// ctx.parser.params.
void control_function(Context& ctx, int final);
void private_function(Context& ctx, int final);
void soft_reset(Context& ctx);
// What a full reset (RIS) gives the terminal: its start values.
void terminal_reset(Context& ctx);
// Tab stops every 8 columns (9, 17, ..., 73).
void default_tab_stops(Context& ctx);

}  // namespace orn
