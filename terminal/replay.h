// Running recorded host output through the terminal, and dumping the
// resulting terminal area as text.
#pragma once

#include <memory>
#include <string>

namespace orn {

struct Context;
class ReplayLine;

// Reads `line` to its end and hands the bytes to the terminal through
// the receive interrupt's filter; replies go to a line on COM1 that drops
// them.  No sequence times out: a recording has no pauses.  False when
// the context has no buffers yet or the machine cannot take a line.
bool replay_line(Context& ctx, std::unique_ptr<ReplayLine> line);
// The same with bytes in memory.
bool replay_bytes(Context& ctx, const std::string& bytes);
// The 24 terminal lines as UTF-8, 80 characters and "\n" each; with
// attributes, then 24 lines of 80 attribute bytes in hex.
std::string dump_screen(const Context& ctx, bool with_attrs);

}  // namespace orn
