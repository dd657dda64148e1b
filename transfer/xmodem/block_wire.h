// What the XMODEM and YMODEM engines share on the wire: the block frame
// with its checksum or CRC-16, the timed reads over the session, the start
// byte a receiver asks with, and the ways a transfer stops.  Each engine
// keeps its own state and rules around them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "transfer/crc.h"
#include "transfer/transfer_session.h"

namespace orn {

struct Context;
struct TransferMessage;

namespace xfer {

// The control bytes are ASCII's (platform/ascii.h); a receiver asks for
// the CRC with this letter where it would NAK for the checksum.
constexpr uint8_t kCrcRequest = 'C';
constexpr size_t kMaxFrame = 3 + 1024 + 2;
// Tries of one block or EOT, and errors in a row a receiver takes, before
// the transfer is given up.
constexpr int kMaxErrors = 10;
constexpr const char* kTooManyErrors = "Maximum number or errors exceeded!";

uint8_t checksum8(const uint8_t* data, size_t n);

// A whole block in `frame` (kMaxFrame bytes): header, `size` data bytes,
// and the CRC or checksum.  Returns its length.
size_t build_block(uint8_t* frame, uint8_t number, const uint8_t* data, size_t size, bool use_crc);

// The next byte within `seconds`, kTimeout, or what ended the transfer
// (kCancelled, kLineClosed, kQuit: see ends_transfer).
int wait_byte(TransferSession& s, uint32_t seconds);
// Reads `n` bytes, each within `seconds` of the one before; the count read
// before a time-out, or -1 when the transfer ended meanwhile.
long read_bytes(TransferSession& s, uint8_t* out, size_t n, uint32_t seconds);
// Reads and drops bytes until 2 s pass without one, then sends `reply`.
// False when the transfer ended meanwhile (nothing is sent).
bool purge_and_reply(TransferSession& s, uint8_t reply);
// Drops every byte waiting in the receive ring.
void drop_waiting(TransferSession& s);
// Sends a frame in one write, at the next poll or wait: the read of its
// answer, which finds the ring empty, as drop_waiting leaves it.  A block
// in two writes would give a receiver that empties its input after each
// answer a part to lose on a pty.  False when the program must end.
bool send_frame(TransferSession& s, const uint8_t* frame, size_t n);
// The receiver's 'C' or NAK within `seconds`, kTimeout, or an end.  Other
// bytes are what a receiver prints before it starts.  With `banner` a
// start letter counts only as the last byte of what arrived (or doubled),
// so a 'C' inside that text does not start the transfer.
int await_start(TransferSession& s, uint32_t seconds, bool banner);
// After a CAN: a second one, or nothing more, confirms it; a single
// damaged byte must not end the transfer.
bool confirmed_cancel(TransferSession& s);

// `count` CANs: how the XMODEM and YMODEM engines stop the other end.
// ZMODEM sends its own longer cancel (zm::send_cancel), Kermit an error
// packet.
void send_cancel(Context& ctx, int count = 2);
// The peer stopped with a run of CANs (again while it still asks for a
// block), what it still sends dropped but the text after it (a shell's
// prompt), which the terminal gets.
// Before any block (`mid_transfer` false) the peer is waiting and
// answers at once; in the middle of one it may first wait out the block.
void stop_peer(TransferSession& s, bool mid_transfer = true);
// The end of a transfer that a read ended (`why`): the user's cancel
// stops the peer and drops what it still sends, a closed line is only
// told.  Returns 0.
int stop_for(TransferSession& s, TransferMessage& m, long block, int why);
// This side gives up (a file it cannot write, too many errors): the peer
// is stopped, its stream dropped, and the reason shown and kept.  Returns 0.
int give_up(TransferSession& s, TransferMessage& m, long block, const std::string& reason);
// A file came through whole: errors recovered on the way are not news.
void clear_recovered(Context& ctx, TransferMessage& m);

// What the read of one block came to: a new block in `data`, the last one
// again (its ACK was lost), a fault the sender has been asked again for
// (NAK), or the transfer's end.
enum class BlockRead { kGood, kRepeat, kRetry, kEnded };

// A receiver's reading of blocks, the same for XMODEM and YMODEM: each
// keeps its file and rules around it.  Every fault is told in the message
// field, counted in `errors`, and answered with a NAK once the sender has
// been quiet for 2 s.
struct BlockReceiver {
  TransferSession& s;
  TransferMessage& m;
  bool crc = true;       // CRC-16, else the checksum
  long count = 0;        // blocks taken: the panel's count
  uint8_t expected = 1;  // the next block's number
  int errors = 0;        // in a row
  uint8_t data[1024] = {};

  void message(const char* format, int a = 0, int b = 0);
  BlockRead error(const char* format, int a = 0, int b = 0);
  // The rest of a block whose first byte announced `size` data bytes: its
  // number and complement, the data and the check.  Messages name the
  // block `shown`; `repeat_ok` says whether a block was taken before, so
  // that it may come again.
  BlockRead read_block(size_t size, int shown, bool repeat_ok);

 private:
  BlockRead read_data(size_t size);
};

}  // namespace xfer
}  // namespace orn
