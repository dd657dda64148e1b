// The XMODEM sender: one file in blocks of the caller's size, the last one
// padded with NULs, the check mode the receiver asks for.  Bytes that were
// waiting before a block went out are dropped first: they cannot be its
// answer (a doubled ACK would otherwise acknowledge the next block).
#include <cstdio>
#include <cstring>

#include "core/context.h"
#include "platform/ascii.h"
#include "serial/comm.h"
#include "transfer/engines.h"
#include "transfer/panel.h"
#include "transfer/transfer_session.h"
#include "transfer/transfer_state.h"
#include "transfer/xmodem/block_wire.h"

namespace orn {

namespace {

using namespace ascii;
using namespace xfer;

enum class Answer { kAck, kCancelled, kPeerCancel, kRetry };

// A CAN counts when a second one follows or nothing more comes.
bool confirmed_cancel(Context& ctx) {
  int b = wait_byte(ctx, 2);
  return b == kCan || b == kNoByte || b == kCancelled;
}

struct Sender {
  Context& ctx;
  TransferMessage& m;
  long count = 0;

  void message(const char* format, int a = 0, int b = 0) {
    panel_message(ctx, m, count, format, a, b);
  }
  // Sends `frame` (a block, or the EOT) and reads the answer.
  Answer exchange(const uint8_t* frame, size_t n, bool eot) {
    drop_waiting(ctx);
    if (!comm_send_block(ctx, frame, n)) return Answer::kCancelled;
    int b = wait_byte(ctx, 15);
    int block = static_cast<int>(count + 1);
    if (b == kCancelled) return Answer::kCancelled;
    if (b == kAck) return Answer::kAck;
    if (b == kNoByte) {
      if (eot)
        message("Timeout during EOT");
      else
        message("Timeout after block %d", block);
    } else if (b == kCan && confirmed_cancel(ctx)) {
      if (eot)
        message("CAN during EOT");
      else
        message("CAN after block %d", block);
      return Answer::kPeerCancel;
    } else if (eot) {
      message("Non-ACK during EOT: %#x", b);
    } else {
      message("Non-ACK after block %d: %#x", block, b);
    }
    return Answer::kRetry;
  }
};

// The receiver's 'C' or NAK; 0 after a failed start (one CAN sent).
int await_start(Context& ctx, TransferMessage& m) {
  int b = wait_byte(ctx, 60);
  if (b == kCancelled) return 0;
  if (b == kNoByte) {
    // The mode named is the one the last transfer used.
    panel_message(ctx, m, 0, ctx.transfer.xmodem_use_crc ? "No startup 'C'" : "No startup NAK");
  } else if (b == kCrcRequest || b == kNak) {
    ctx.transfer.xmodem_use_crc = b == kCrcRequest;
    return 1;
  } else {
    panel_message(ctx, m, 0, "Invalid startup character!");
  }
  send_cancel(ctx, 1);
  return 0;
}

}  // namespace

int xmodem_send(TransferSession& session, std::FILE* file, int block_size) {
  Context& ctx = session.ctx;
  TransferMessage& m = ctx.transfer.xmodem;
  if (!await_start(ctx, m)) return 0;
  const size_t size = block_size == 1024 ? 1024 : 128;
  const bool crc = ctx.transfer.xmodem_use_crc;
  m.shown = false;
  Sender s{ctx, m};
  uint8_t number = 1;
  long bytes = 0;
  uint8_t data[1024], frame[kMaxFrame];
  for (;;) {
    size_t got = std::fread(data, 1, size, file);
    if (got == 0) break;
    if (ctrl_x_pressed(ctx)) {
      send_cancel(ctx);
      return 0;
    }
    std::memset(data + got, 0, size - got);
    size_t n = build_block(frame, number, data, size, crc);
    Answer a;
    while ((a = s.exchange(frame, n, false)) == Answer::kRetry) {
    }
    if (a == Answer::kCancelled) send_cancel(ctx);
    if (a != Answer::kAck) return 0;
    bytes += static_cast<long>(got);
    ++s.count;
    panel_counts(ctx, s.count, bytes);
    panel_message_age(ctx, m, s.count);
    ++number;
  }
  const uint8_t eot = kEot;
  for (;;) {
    Answer a = s.exchange(&eot, 1, true);
    if (a == Answer::kAck) return 1;
    if (a == Answer::kCancelled) send_cancel(ctx);
    if (a != Answer::kRetry) return 0;
  }
}

}  // namespace orn
