// The XMODEM sender: one file in blocks of the caller's size, the last one
// padded with NULs, the check mode the receiver asks for.  Once every
// block is acknowledged, text where the EOT's answer should be is a shell
// speaking after the receiver left: the file went whole.  What a receiver
// prints before it asks is passed over.  Bytes that were waiting before a
// block went out are dropped first: they cannot be its answer (a doubled
// ACK would otherwise acknowledge the next block).  Every block and the
// EOT are tried a limited number of times.  The file is the job's, or
// the one its name means (* and ? are its own characters, not a
// pattern); a receiver waiting for a file that does not open is told.
#include <cstdio>
#include <cstring>
#include <optional>

#include "core/context.h"
#include "platform/ascii.h"
#include "platform/file_status.h"
#include "platform/host_files.h"
#include "platform/ticks.h"
#include "transfer/engines.h"
#include "transfer/file_list.h"
#include "transfer/panel.h"
#include "transfer/transfer_protocols.h"
#include "transfer/transfer_session.h"
#include "transfer/transfer_state.h"
#include "transfer/xmodem/block_wire.h"

namespace orn {

namespace {

using namespace ascii;
using namespace xfer;

enum class Answer { kAck, kEnded, kPeerCancel, kRetry };

struct Sender {
  TransferSession& s;
  TransferMessage& m;
  long count = 0;
  int ended = 0;  // what ended the transfer, when kEnded

  void message(const char* format, int a = 0, int b = 0) {
    panel_message(s.ctx, m, count, format, a, b);
  }
  // Sends a block and reads the answer.
  Answer exchange(const uint8_t* frame, size_t n) {
    drop_waiting(s);
    if (!send_frame(s, frame, n)) return end(kQuit);
    int b = wait_byte(s, 15);
    int block = static_cast<int>(count + 1);
    if (ends_transfer(b)) return end(b);
    if (b == kAck) return Answer::kAck;
    if (b == kTimeout) {
      message("Timeout after block %d", block);
    } else if (b == kCan && confirmed_cancel(s)) {
      if (s.ended()) return end(s.ended());
      message("CAN after block %d", block);
      return Answer::kPeerCancel;
    } else {
      message("Non-ACK after block %d: %#x", block, b);
    }
    return Answer::kRetry;
  }
  // The block until it is acknowledged, kMaxErrors + 1 tries at most.
  Answer deliver(const uint8_t* frame, size_t n) {
    for (int tries = 0; tries <= kMaxErrors; ++tries) {
      Answer a = exchange(frame, n);
      if (a != Answer::kRetry) return a;
    }
    return Answer::kRetry;
  }
  // The EOT until it is acknowledged.  Every block was, so text in the
  // answer's place means the receiver has gone (its exit flush threw its
  // last ACK away) and a shell speaks: the file is there, the text stays
  // for the terminal, and another EOT would be a Ctrl-D typed into it.
  Answer end_of_file() {
    const uint8_t eot = kEot;
    for (int tries = 0; tries <= kMaxErrors; ++tries) {
      drop_waiting(s);
      if (!send_frame(s, &eot, 1)) return end(kQuit);
      int b = s.peek(ticks_from_seconds(15));
      if (ends_transfer(b)) return end(b);
      if (b != kTimeout && b != kAck && b != kNak && b != kCan) return Answer::kAck;
      if (b == kAck) {
        s.read(0);
        return Answer::kAck;
      }
      if (b == kTimeout) {
        message("Timeout during EOT");
        continue;
      }
      s.read(0);
      if (b == kCan && confirmed_cancel(s)) {
        if (s.ended()) return end(s.ended());
        message("CAN during EOT");
        return Answer::kPeerCancel;
      }
      message("Non-ACK during EOT: %#x", b);
    }
    return Answer::kRetry;
  }
  Answer end(int why) {
    ended = why;
    return Answer::kEnded;
  }
  // The transfer's result after an answer other than ACK.
  int fail(Answer a, const char* too_many) {
    if (a == Answer::kEnded) return stop_for(s, m, count, ended);
    if (a == Answer::kRetry) return give_up(s, m, count, too_many);
    return 0;
  }
};

// The receiver's 'C' or NAK; 0 after a failed start (one CAN sent).
int start(TransferSession& s, TransferMessage& m) {
  Context& ctx = s.ctx;
  int b = await_start(s, 60, true);
  if (ends_transfer(b)) return stop_for(s, m, 0, b);
  if (b == kTimeout) {
    // The mode named is the one the last transfer used.
    panel_message(ctx, m, 0, ctx.transfer.xmodem_use_crc ? "No startup 'C'" : "No startup NAK");
    send_cancel(ctx, 1);
    return 0;
  }
  ctx.transfer.xmodem_use_crc = b == kCrcRequest;
  return 1;
}

int send_file(TransferSession& session, std::FILE* file, int block_size) {
  Context& ctx = session.ctx;
  TransferMessage& m = ctx.transfer.xmodem;
  m.shown = false;
  if (!start(session, m)) return 0;
  const size_t size = block_size == 1024 ? 1024 : 128;
  const bool crc = ctx.transfer.xmodem_use_crc;
  std::optional<FileStatus> st = file_status(file);
  const long total = st ? st->size : -1;
  Sender s{session, m};
  uint8_t number = 1;
  long bytes = 0;
  uint8_t data[1024], frame[kMaxFrame];
  for (;;) {
    size_t got = std::fread(data, 1, size, file);
    if (got == 0) break;
    if (int e = session.check()) return stop_for(session, m, s.count, e);
    std::memset(data + got, 0, size - got);
    size_t n = build_block(frame, number, data, size, crc);
    Answer a = s.deliver(frame, n);
    if (a != Answer::kAck) return s.fail(a, kTooManyErrors);
    bytes += static_cast<long>(got);
    ++s.count;
    panel_counts(ctx, s.count, bytes);
    panel_progress(ctx, bytes, total);
    panel_message_age(ctx, m, s.count);
    ++number;
  }
  Answer a = s.end_of_file();
  if (a != Answer::kAck) return s.fail(a, "No ACK on EOT!");
  clear_recovered(ctx, m);
  session.stored();
  return 1;
}

}  // namespace

TransferResult xmodem_send(TransferSession& s, const TransferJob& j) {
  if (j.file) return completed_if(send_file(s, j.file, j.block_size) == 1);
  FileList list;
  std::string why;
  if (!file_list_named(s.ctx, list, j.name.c_str())) {
    why = nothing_to_send(list, "");
  } else if (std::FILE* f = open_regular_file(s.ctx.plat.dos_path(list.path), true, &why)) {
    panel_file_name(s.ctx, j.name.c_str());
    int r = send_file(s, f, j.block_size);
    std::fclose(f);
    return completed_if(r == 1);
  } else {
    why = unable_to_open(j.name, why);
  }
  stop_peer(s, false);
  s.failed(why);
  return TransferResult::kFailed;
}

}  // namespace orn
