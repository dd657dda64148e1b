// The XMODEM receiver: one file, the check mode chosen by the caller,
// whole blocks written.  Every error is answered after the line has been
// quiet for 2 s, so the sender is heard out before it is asked again, and
// errors in a row are limited.  A repeat of the last block (its ACK was
// lost) is acknowledged again and not written twice; a lone EOT is asked
// again, so that a damaged header byte cannot end the file early.  The
// file is the job's, or the name's directory and last part through the
// received-file policy (a file already there keeps its contents); one
// that failed is kept as far as it came, unless nothing came.
#include <cerrno>
#include <cstdio>
#include <string>

#include "core/context.h"
#include "platform/ascii.h"
#include "platform/host_files.h"
#include "serial/comm.h"
#include "transfer/engines.h"
#include "transfer/panel.h"
#include "transfer/received_file.h"
#include "transfer/transfer_protocols.h"
#include "transfer/transfer_session.h"
#include "transfer/transfer_state.h"
#include "transfer/xmodem/block_wire.h"

namespace orn {

namespace {

using namespace ascii;
using namespace xfer;

struct Receiver : BlockReceiver {
  std::FILE* file;
  long bytes = 0;

  int block_no() const { return static_cast<int>(count + 1); }
  void reply(uint8_t b) {
    comm_send_byte(s.ctx, b);
    s.ctx.plat.poll();
  }
  int run();
};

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
      if (error("Bad SOH block %d: %#x", block_no(), b) == BlockRead::kEnded) break;
      continue;
    }
    size_t size = b == kStx ? 1024 : 128;
    BlockRead st = read_block(size, block_no(), count > 0);
    if (st == BlockRead::kEnded) break;
    if (st == BlockRead::kRetry) continue;
    reply(kAck);
    errors = 0;
    if (st == BlockRead::kRepeat) continue;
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

bool receive_file(TransferSession& session, std::FILE* file, bool use_crc) {
  Context& ctx = session.ctx;
  ctx.transfer.xmodem_use_crc = use_crc;
  Receiver r{{.s = session, .m = ctx.transfer.xmodem, .crc = use_crc}, file};
  r.m.shown = false;
  if (r.run() != 1) return false;
  clear_recovered(ctx, r.m);
  session.stored();
  return true;
}

}  // namespace

TransferResult xmodem_receive(TransferSession& s, const TransferJob& j) {
  if (j.file) return completed_if(receive_file(s, j.file, j.use_crc));
  size_t cut = j.name.find_last_of("/\\");
  std::string dir = cut == std::string::npos ? "" : j.name.substr(0, cut == 0 ? 1 : cut);
  std::string last = cut == std::string::npos ? j.name : j.name.substr(cut + 1);
  ReceivedFile got = open_received(s, dir, last);
  if (!got.file) {
    // The sender waits for our start: it is told.
    stop_peer(s, false);
    s.failed(got.error);
    return TransferResult::kFailed;
  }
  panel_file_name(s.ctx, got.name.c_str());
  bool stored = receive_file(s, got.file, j.use_crc);
  std::fclose(got.file);
  if (!stored) remove_if_empty(got.path);
  return completed_if(stored);
}

}  // namespace orn
