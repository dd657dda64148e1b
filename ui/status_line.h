// Screen row 1: the menu bar on the left (" ■    File   Settings   Modem"),
// status fields on the right (a closed line or the line's speed, capture,
// lock keys, "ORN: " and the session label).  When the line is off, row 1 is blank in the
// terminal's colours.
#pragma once

#include <string>

namespace orn {

struct Context;

// show 1 draws the line when it is off, show 0 removes it when it is on;
// anything else leaves row 1 alone.
void draw_status_line(Context& ctx, int show);

// Says on row 1 that typed bytes wait behind the host's XOFF, how many,
// and how to let them go (or that none wait any longer): serial/ has
// changed SerialState::held_shown and calls it through the commands;
// draws only on a change.
void show_keys_held(Context& ctx, bool held);
// "XOFF: 3 Keys Wait, ^Q Sends", shorter when `room` is less.
std::string held_keys_text(const Context& ctx, size_t room);
// Shows whether the session's line has closed (ctx.serial.line_closed) in
// its field, when the status line is on.
void draw_line_state(Context& ctx);

// What row 1 shows in the line state's field while it has no state to
// show: for a device the port, speed and format ("COM1 115200 8N1"), for
// other lines the port, kind and what it reaches ("COM1 telnet bbs:23",
// "COM1 exec bash").
std::string line_name_text(const Context& ctx);
// Draws that text again after the line was programmed, if it changed.
void show_line_format(Context& ctx);
// Tells the user that the line refused `bps`, in the device's words, and
// the speed it runs on at.
void show_line_refused(Context& ctx, long bps, const char* why);

// Black on cyan on a colour display, black on white otherwise.
void status_colours(const Context& ctx, int& fg, int& bg);

}  // namespace orn
