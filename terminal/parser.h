// Reading of received bytes and sequences.  The escape interpreter keeps
// no state machine between calls: it reads the rest of a sequence itself
// from the receive ring, acting on control characters as they arrive.
#pragma once

#include <cstdint>

namespace orn {

struct Context;

// What seq_next_byte and the readers built on it return besides a byte,
// and what a sequence handler returns.  All lie above the byte range and
// apart from the read results of serial/ (kNoByte, kKeyReady, kQuitting),
// so no byte and no read result is ever taken for one of them.
constexpr int kSeqDone = 0x200;
constexpr int kSeqRestart = 0x201;  // ESC: a new sequence starts
constexpr int kSeqAbandon = 0x202;  // time-out, CAN or SUB
constexpr int kSeqControl = 0x203;  // a control inside, acted on (seq_take)

void term_control(Context& ctx, uint8_t c);
void term_escape(Context& ctx, int first);
int seq_next_byte(Context& ctx);
// What seq_next_byte makes of a byte already taken: the byte, kSeqRestart,
// kSeqAbandon, or kSeqControl.
int seq_take(Context& ctx, int b);
// A byte taken by the main loop while a string is left unfinished.
void term_string_byte(Context& ctx, uint8_t b);
// Reads parameters into ctx.parser.params; returns the final byte, or
// kSeqAbandon / kSeqRestart.  `first` is the byte after the introducer, or
// 0 after a private marker.
int seq_parse_params(Context& ctx, int first);
// Parameter i (0-based) as a signed 16-bit number; absent or empty is 0.
int param(const Context& ctx, int i);
// Parameter i with 0 and empty counted as 1 (and so are negatives).
int param_at_least_1(const Context& ctx, int i);
int param_count(const Context& ctx);

}  // namespace orn
