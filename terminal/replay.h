// Running recorded host output through the terminal, and dumping the
// resulting terminal area as text.
#pragma once

#include <memory>
#include <string>

namespace orn {

struct Context;
class ReplayLine;

// Wires `line` to COM1 and drains the ring into the terminal the way the
// main loop does until the line has ended and the ring is empty, so the
// recording takes the live receive path (the receive interrupt's filter,
// the sequence waits) and replies go to the replay line, which drops
// them.  False when the context has no buffers yet or the machine cannot
// take the line.
bool replay_line(Context& ctx, std::unique_ptr<ReplayLine> line);
// The same with bytes in memory.
bool replay_bytes(Context& ctx, const std::string& bytes);
// The 24 terminal lines as UTF-8, 80 characters and "\n" each; with
// attributes, then 24 lines of 80 attribute bytes in hex.
std::string dump_screen(const Context& ctx, bool with_attrs);

}  // namespace orn
