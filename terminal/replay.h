// Running recorded host output through the terminal without a line, and
// dumping the resulting terminal area as text.
#pragma once

#include <string>

namespace orn {

struct Context;

// Feeds `bytes` through the receive ring as if received, draining it the
// way the main loop does: one byte with comm_read_byte into term_receive.
void replay_bytes(Context& ctx, const std::string& bytes);
// The 24 terminal lines as UTF-8, 80 characters and "\n" each; with
// attributes, then 24 lines of 80 attribute bytes in hex.
std::string dump_screen(const Context& ctx, bool with_attrs);

}  // namespace orn
