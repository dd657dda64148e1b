// What the XMODEM and YMODEM engines share on the wire: the block frame
// with its checksum or CRC-16, and the timed reads.  Each engine keeps its
// own state and rules around them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transfer/crc.h"
#include "transfer/transfer_session.h"

namespace orn {

struct Context;

namespace xfer {

// The control bytes are ASCII's (platform/ascii.h); a receiver asks for
// the CRC with this letter where it would NAK for the checksum.
constexpr uint8_t kCrcRequest = 'C';
constexpr size_t kMaxFrame = 3 + 1024 + 2;

uint8_t checksum8(const uint8_t* data, size_t n);

// A whole block in `frame` (kMaxFrame bytes): header, `size` data bytes,
// and the CRC or checksum.  Returns its length.
size_t build_block(uint8_t* frame, uint8_t number, const uint8_t* data, size_t size, bool use_crc);

// The next byte within `seconds`, kNoByte at the time-out, or kCancelled
// when the user pressed Ctrl-X (other keys are dropped) or the program must
// end.  A byte that is already waiting is taken at once.
int wait_byte(Context& ctx, uint32_t seconds);
// Reads `n` bytes, each within `seconds` of the one before; the count read
// before a time-out, or -1 when cancelled.
long read_bytes(Context& ctx, uint8_t* out, size_t n, uint32_t seconds);
// Reads and drops bytes until 2 s pass without one, then sends `reply`.
// False when cancelled meanwhile (nothing is sent).
bool purge_and_reply(Context& ctx, uint8_t reply);
// Drops every byte waiting in the receive ring.
void drop_waiting(Context& ctx);
// `count` CANs: how the XMODEM and YMODEM engines stop the other end.
// ZMODEM sends its own longer cancel (zm::send_cancel), Kermit an error
// packet.
void send_cancel(Context& ctx, int count = 2);
// True when a key is waiting and it is Ctrl-X (any key waiting is taken).
bool ctrl_x_pressed(Context& ctx);

}  // namespace xfer
}  // namespace orn
