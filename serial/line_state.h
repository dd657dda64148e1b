// Whether the session's line has closed: its program ended, its peer
// closed, it went away or it could not be opened, and every byte it sent
// has been taken from the ring.
#pragma once

#include <string>

namespace orn {

struct Context;

bool comm_line_closed(Context& ctx);
// Whether the session's line has taken nothing of its queued bytes for a
// while.
bool comm_line_stalled(Context& ctx);
// Sends an answer of ORN's own (a report the host asked for), unless the
// line is stalled or far behind: then it is dropped, so a host that asks
// and never reads neither piles answers up nor holds the program.  The
// bytes sent, 0 when dropped.
int comm_send_answer(Context& ctx, const char* s);
// Opens the session's closed line again and programs it; false with a
// one-line `error` when it cannot.
bool comm_reopen_line(Context& ctx, std::string& error);
// The session's closed line is a device that may come back by itself
// under its name, so it may be opened again without asking.
bool comm_line_comes_back(Context& ctx);
// The session's line goes on after ORN ends (Suspend keeps it up).
bool comm_line_outlives_program(Context& ctx);
// The modem reports a carrier (DCD) on the session's line.
bool comm_carrier(Context& ctx);

}  // namespace orn
