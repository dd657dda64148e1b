// ANSI and DEC private modes, selective erase and cell protection.
#pragma once

namespace orn {

struct Context;

// One SM (set) or RM parameter.
void ansi_mode(Context& ctx, int pn, bool set);
// DECSCA: 0 clears all protection, 1 protects the cursor cell, 2 unprotects it.
void protect_cell(Context& ctx, int pn);

}  // namespace orn
