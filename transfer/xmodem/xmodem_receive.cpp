// The XMODEM receiver: one file, the check mode chosen by the caller,
// whole blocks written.  Every error is answered after the line has been
// quiet for 2 s, so the sender is heard out before it is asked again.
// A repeat of the last block (its ACK was lost) is acknowledged again and
// not written twice; a lone EOT is asked again, so that a damaged header
// byte cannot end the file early.
#include <cstdio>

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

enum class Step { kGood, kRepeat, kRetry, kCancel };

struct Receiver {
  Context& ctx;
  std::FILE* file;
  bool crc;
  TransferMessage& m;
  long count = 0;
  uint8_t expected = 1;
  long bytes = 0;
  uint8_t data[1024] = {};

  void message(const char* format, int a = 0, int b = 0) {
    panel_message(ctx, m, count, format, a, b);
  }
  // The reply to a bad block; kCancel when the user cancelled meanwhile.
  Step error(const char* format, int a = 0, int b = 0) {
    message(format, a, b);
    return purge_and_reply(ctx, kNak) ? Step::kRetry : Step::kCancel;
  }
  int block_no() const { return static_cast<int>(count + 1); }
  Step receive_block(size_t size);
  Step check(size_t size);
};

Step Receiver::receive_block(size_t size) {
  int num = wait_byte(ctx, 2);
  if (num == kCancelled) return Step::kCancel;
  if (num == kNoByte) return error("Timeout block %d during blocknum", block_no());
  int comp = wait_byte(ctx, 2);
  if (comp == kCancelled) return Step::kCancel;
  if (comp == kNoByte) return error("Timeout block %d during ~blocknum", block_no());
  uint8_t previous = static_cast<uint8_t>(expected - 1);
  bool repeat = count > 0 && num == previous && comp == 255 - previous;
  if (!repeat && num != expected) return error("Expected blocknum %u, got %u", expected, num);
  if (comp != 255 - num) return error("Expected ~blocknum %u, got %u", 255 - expected, comp);
  Step s = check(size);
  if (s != Step::kGood) return s;
  return repeat ? Step::kRepeat : Step::kGood;
}

Step Receiver::check(size_t size) {
  long got = read_bytes(ctx, data, size, 2);
  if (got < 0) return Step::kCancel;
  if (static_cast<size_t>(got) < size) return error("Timeout data recv, char #%d", got);
  uint8_t trailer[2];
  if (crc) {
    long hi = read_bytes(ctx, trailer, 1, 2);
    if (hi < 0) return Step::kCancel;
    if (hi == 0) return error("Timeout crc hibyte");
  }
  long lo = read_bytes(ctx, trailer + (crc ? 1 : 0), 1, 2);
  if (lo < 0) return Step::kCancel;
  if (lo == 0) return error(crc ? "Timeout crc lobyte" : "Timeout checksum");
  if (crc) {
    int want = crc16(data, size), have = trailer[0] << 8 | trailer[1];
    if (want != have) return error("Expected crc %u, got %u", want, have);
  } else {
    int want = checksum8(data, size), have = trailer[0];
    if (want != have) return error("Expected checksum %u, got %u", want, have);
  }
  return Step::kGood;
}

// A CAN counts when a second one follows, or nothing more comes: a single
// damaged byte must not end the transfer.
bool confirmed_cancel(Context& ctx) {
  int b = wait_byte(ctx, 2);
  return b == kCan || b == kNoByte || b == kCancelled;
}

}  // namespace

int xmodem_receive(TransferSession& session, std::FILE* file, int use_crc) {
  Context& ctx = session.ctx;
  ctx.transfer.xmodem_use_crc = use_crc != 0;
  Receiver r{ctx, file, use_crc != 0, ctx.transfer.xmodem};
  r.m.shown = false;
  const uint8_t start = r.crc ? kCrcRequest : kNak;
  comm_send_byte(ctx, start);
  bool eot_once = false;
  for (;;) {
    if (ctrl_x_pressed(ctx)) break;
    int b = wait_byte(ctx, 10);
    if (b == kCancelled) break;
    if (b == kNoByte) {
      r.message("Timeout during SOH");
      if (!purge_and_reply(ctx, start)) break;
      continue;
    }
    if (b == kEot) {
      comm_send_byte(ctx, eot_once ? kAck : kNak);
      ctx.plat.poll();
      if (eot_once) return 1;
      eot_once = true;
      continue;
    }
    eot_once = false;
    if (b == kCan && confirmed_cancel(ctx)) {
      r.message("CAN block %d", r.block_no());
      return 0;
    }
    if (b != kSoh && b != kStx) {
      if (r.error("Bad SOH block %d: %#x", r.block_no(), b) == Step::kCancel) break;
      continue;
    }
    size_t size = b == kStx ? 1024 : 128;
    Step s = r.receive_block(size);
    if (s == Step::kCancel) break;
    if (s == Step::kRetry) continue;
    comm_send_byte(ctx, kAck);
    ctx.plat.poll();
    if (s == Step::kRepeat) continue;
    r.bytes += static_cast<long>(size);
    ++r.count;
    panel_counts(ctx, r.count, r.bytes);
    panel_message_age(ctx, r.m, r.count);
    if (std::fwrite(r.data, 1, size, file) != size || std::ferror(file)) {
      send_cancel(ctx);
      return 0;
    }
    ++r.expected;
  }
  send_cancel(ctx);
  return 0;
}

}  // namespace orn
