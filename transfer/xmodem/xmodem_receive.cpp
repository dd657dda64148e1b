// The XMODEM receiver: one file, the check mode chosen by the caller,
// whole blocks written.  Every error is answered after the line has been
// quiet for 2 s, so the sender is heard out before it is asked again, and
// errors in a row are limited.  A repeat of the last block (its ACK was
// lost) is acknowledged again and not written twice; a lone EOT is asked
// again, so that a damaged header byte cannot end the file early.
#include <cerrno>
#include <cstdio>
#include <string>

#include "core/context.h"
#include "platform/ascii.h"
#include "platform/host_files.h"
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

enum class Step { kGood, kRepeat, kRetry, kEnded };

struct Receiver {
  TransferSession& s;
  std::FILE* file;
  bool crc;
  TransferMessage& m;
  long count = 0;
  uint8_t expected = 1;
  long bytes = 0;
  int errors = 0;
  uint8_t data[1024] = {};

  void message(const char* format, int a = 0, int b = 0) {
    panel_message(s.ctx, m, count, format, a, b);
    ++errors;
  }
  // The reply to a bad block; kEnded when the transfer ended meanwhile.
  Step error(const char* format, int a = 0, int b = 0) {
    message(format, a, b);
    return purge_and_reply(s, kNak) ? Step::kRetry : Step::kEnded;
  }
  int block_no() const { return static_cast<int>(count + 1); }
  void reply(uint8_t b) {
    comm_send_byte(s.ctx, b);
    s.ctx.plat.poll();
  }
  Step receive_block(size_t size);
  Step check(size_t size);
  int run();
};

Step Receiver::receive_block(size_t size) {
  int num = wait_byte(s, 2);
  if (ends_transfer(num)) return Step::kEnded;
  if (num == kTimeout) return error("Timeout block %d during blocknum", block_no());
  int comp = wait_byte(s, 2);
  if (ends_transfer(comp)) return Step::kEnded;
  if (comp == kTimeout) return error("Timeout block %d during ~blocknum", block_no());
  uint8_t previous = static_cast<uint8_t>(expected - 1);
  bool repeat = count > 0 && num == previous && comp == 255 - previous;
  if (!repeat && num != expected) return error("Expected blocknum %u, got %u", expected, num);
  if (comp != 255 - num) return error("Expected ~blocknum %u, got %u", 255 - expected, comp);
  Step st = check(size);
  if (st != Step::kGood) return st;
  return repeat ? Step::kRepeat : Step::kGood;
}

Step Receiver::check(size_t size) {
  long got = read_bytes(s, data, size, 2);
  if (got < 0) return Step::kEnded;
  if (static_cast<size_t>(got) < size) return error("Timeout data recv, char #%d", got);
  uint8_t trailer[2];
  if (crc) {
    long hi = read_bytes(s, trailer, 1, 2);
    if (hi < 0) return Step::kEnded;
    if (hi == 0) return error("Timeout crc hibyte");
  }
  long lo = read_bytes(s, trailer + (crc ? 1 : 0), 1, 2);
  if (lo < 0) return Step::kEnded;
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

int Receiver::run() {
  Context& ctx = s.ctx;
  const uint8_t start = crc ? kCrcRequest : kNak;
  reply(start);
  bool eot_once = false;
  for (;;) {
    if (errors > kMaxErrors) return give_up(s, m, count, kTooManyErrors);
    int b = wait_byte(s, 10);
    if (ends_transfer(b)) break;
    if (b == kTimeout) {
      message("Timeout during SOH");
      if (!purge_and_reply(s, start)) break;
      continue;
    }
    if (b == kEot) {
      // What the buffer holds is written, and the file is still there,
      // before the end is acknowledged.
      if (eot_once) {
        std::string why =
            std::fflush(file) == 0 ? stored_file_problem(file, bytes) : write_failure(errno);
        if (!why.empty()) return give_up(s, m, count, why + ": file not stored");
      }
      reply(eot_once ? kAck : kNak);
      if (eot_once) return 1;
      eot_once = true;
      continue;
    }
    eot_once = false;
    if (b == kCan && confirmed_cancel(s)) {
      if (s.ended()) break;
      message("CAN block %d", block_no());
      return 0;
    }
    if (b != kSoh && b != kStx) {
      if (error("Bad SOH block %d: %#x", block_no(), b) == Step::kEnded) break;
      continue;
    }
    size_t size = b == kStx ? 1024 : 128;
    Step st = receive_block(size);
    if (st == Step::kEnded) break;
    if (st == Step::kRetry) continue;
    reply(kAck);
    errors = 0;
    if (st == Step::kRepeat) continue;
    if (std::fwrite(data, 1, size, file) != size || std::ferror(file))
      return give_up(s, m, count, write_failure(errno) + ": file not stored");
    bytes += static_cast<long>(size);
    ++count;
    panel_counts(ctx, count, bytes);
    panel_progress(ctx, bytes, -1);
    panel_message_age(ctx, m, count);
    ++expected;
  }
  return stop_for(s, m, count, s.ended() ? s.ended() : kQuit);
}

}  // namespace

int xmodem_receive(TransferSession& session, std::FILE* file, int use_crc) {
  Context& ctx = session.ctx;
  ctx.transfer.xmodem_use_crc = use_crc != 0;
  Receiver r{session, file, use_crc != 0, ctx.transfer.xmodem};
  r.m.shown = false;
  if (r.run() != 1) return 0;
  clear_recovered(ctx, r.m);
  session.stored();
  return 1;
}

}  // namespace orn
