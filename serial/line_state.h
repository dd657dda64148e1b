// Whether the session's line has closed: its program ended, its peer
// closed, it went away or it could not be opened, and every byte it sent
// has been taken from the ring.
#pragma once

#include <cstdint>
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

// What row 1 says of the line lives in SerialState (`line_closed`,
// `line_stalled`, `line_reopened`), which its readers look at and only
// these change.
//
// Takes the line's closed and stalled state into the record; true when
// either changed, so row 1 must be drawn again.
bool comm_note_line_state(Context& ctx);
// A device line that went away is tried again at `at`.
void comm_arm_reopen(Context& ctx, uint32_t at);
void comm_disarm_reopen(Context& ctx);
// It is back: row 1 says so until `until`; no try is due.
void comm_note_reopened(Context& ctx, uint32_t until);
void comm_clear_reopened(Context& ctx);

}  // namespace orn
