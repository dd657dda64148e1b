// The terminal's entry points for the rest of the program.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orn {

struct Context;

// Start values of the terminal state, character sets, level, keyboard and
// printer modes; builds the translation tables.
void term_init(Context& ctx);
// Who hands the terminal bytes: the session's main loop, where a ZMODEM
// sender's header starts a receive and a full reset's reread stops the
// feed, or another reader that shows what it reads (a login script, text
// upload).
enum class TermFeed { kSession, kReader };
// A run of received bytes (never NUL outside transfers); returns how many
// were taken, fewer only when the session's feed stopped for the main loop
// (a ZMODEM start, a configuration to read again).  The rest stays for the
// caller to hand on.
size_t term_feed(Context& ctx, const uint8_t* data, size_t n, TermFeed how = TermFeed::kSession);
// When an unfinished sequence (or bytes held back) is given up if nothing
// more arrives; kForever when nothing is pending.
uint32_t term_deadline(const Context& ctx);
// Gives up what is pending once term_deadline has passed.
void term_time_out(Context& ctx);
// Text at the cursor in one attribute; the cursor does not move.
void put_string(Context& ctx, const char* text, int fg, int bg);
// Terminal cursor: line 1..24, column 1..80.
void get_cursor(Context& ctx, int& line, int& column);
void set_cursor(Context& ctx, int line, int column);
void compute_text_colours(Context& ctx);
void beep(Context& ctx);
// Printer stream.
void print_byte(Context& ctx, uint8_t b);
void print_flush(Context& ctx);

}  // namespace orn
