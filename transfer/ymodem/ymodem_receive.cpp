// The YMODEM receiver: files one after another, each announced by block 0,
// always with the CRC.  Each file is opened through the received-file
// policy (a taken name gets the renaming digits); one that cannot be
// created ends the batch, since YMODEM cannot skip a file.  A file that
// fails part way is kept as far as it came.  As in the XMODEM receiver, a
// repeated block is acknowledged and not written again, a lone EOT is
// asked again, and a lone CAN followed by other bytes is noise.
#include <cerrno>
#include <cstdio>
#include <string>

#include "core/context.h"
#include "platform/ascii.h"
#include "platform/file_status.h"
#include "platform/host_files.h"
#include "serial/comm.h"
#include "transfer/engines.h"
#include "transfer/panel.h"
#include "transfer/received_file.h"
#include "transfer/transfer_session.h"
#include "transfer/transfer_state.h"
#include "transfer/xmodem/block_wire.h"
#include "transfer/ymodem/ymodem_header.h"

namespace orn {

namespace {

using namespace ascii;
using namespace xfer;

struct Batch : BlockReceiver {
  Batch(TransferSession& session, TransferMessage& msg)
      : BlockReceiver{.s = session, .m = msg}, ctx(session.ctx) {}
  Context& ctx;
  // Per file.
  std::FILE* file = nullptr;
  std::string path;
  ymodem::Header header;
  long bytes = 0;
  bool have_header = false;
  bool renamed = false;

  void reply(uint8_t b) {
    comm_send_byte(ctx, b);
    ctx.plat.poll();
  }
  void start_file() {
    header = {};
    path.clear();
    count = bytes = 0;
    expected = 0;
    errors = 0;
    have_header = renamed = false;
    reply(kCrcRequest);
  }
  void close_file() {
    if (file) std::fclose(file);
    file = nullptr;
  }
  int take_header(size_t size);
  bool take_data(size_t size);
  bool finish_file(std::string& why);
  // The name the file is stored under, as the user reads it.
  std::string stored_name() const { return path.substr(path.rfind('/') + 1); }
  int run();
};

// 1: the batch is over; 0: a file could not be created (the batch is
// cancelled); -1: go on.
int Batch::take_header(size_t size) {
  // Only this block's bytes: a 128-byte one leaves the last block's behind it.
  header = ymodem::parse_header(data, size);
  if (header.end) {
    reply(kAck);
    return 1;
  }
  ReceivedFile rf = open_received(s, "", header.name);
  if (!rf.file) return give_up(s, m, count, rf.error);
  file = rf.file;
  path = rf.path;
  renamed = rf.renamed;
  panel_file_name(ctx, rf.name.c_str());
  panel_counts(ctx, 0, 0);
  panel_progress(ctx, 0, header.length > 0 ? header.length : -1);
  clear_recovered(ctx, m);
  if (renamed) panel_message_text(ctx, m, 0, s.note().c_str());
  have_header = true;
  comm_send_byte(ctx, kAck);
  reply(kCrcRequest);
  errors = 0;
  expected = 1;
  return -1;
}

bool Batch::take_data(size_t size) {
  if (std::fwrite(data, 1, size, file) != size || std::ferror(file)) {
    give_up(s, m, count, write_failed(path, stored_name(), errno));
    return false;
  }
  bytes += static_cast<long>(size);
  ++count;
  long shown = header.length > 0 && bytes > header.length ? header.length : bytes;
  panel_counts(ctx, count, shown);
  panel_progress(ctx, shown, header.length > 0 ? header.length : -1);
  panel_message_age(ctx, m, count);
  reply(kAck);
  errors = 0;
  ++expected;
  return true;
}

// The announced length cuts off the last block's padding; the announced
// time becomes the file's.  A renamed file keeps its note in the message
// field; any other error the file recovered from is cleared.
// False, with `why`, when the last of it could not be written or the file
// is not where it was stored.
bool Batch::finish_file(std::string& why) {
  if (!file) return true;
  long length = header.length > 0 && header.length < bytes ? header.length : bytes;
  std::FILE* f = file;
  file = nullptr;
  if (length < bytes && !truncate_file(f, length)) {
    why = write_failed(path, stored_name(), errno);
    std::fclose(f);
    return false;
  }
  if (!close_received(f, path, stored_name(), why, length)) return false;
  if (header.mtime != 0) set_file_times(path, header.mtime);
  s.stored();
  clear_recovered(ctx, m);
  if (renamed) panel_message_text(ctx, m, count, s.note().c_str());
  return true;
}

// 1: the batch ended well; 0: it failed (the peer has been told).
int Batch::run() {
  start_file();
  bool eot_once = false;
  for (;;) {
    if (errors > kMaxErrors) return give_up(s, m, count, kTooManyErrors);
    int b = wait_byte(s, 10);
    if (ends_transfer(b)) break;
    if (b == kTimeout) {
      message("Timeout during SOH");
      if (!purge_and_reply(s, kCrcRequest)) break;
      continue;
    }
    if (b == kEot && file) {
      // The file is stored whole before its end is acknowledged.
      std::string why;
      if (eot_once && !finish_file(why)) return give_up(s, m, count, why);
      reply(eot_once ? kAck : kNak);
      if (eot_once) start_file();
      eot_once = !eot_once;
      continue;
    }
    eot_once = false;
    if (b == kCan && confirmed_cancel(s)) {
      if (s.ended()) break;
      message("CAN block %u", expected);
      return 0;
    }
    if (b != kSoh && b != kStx) {
      if (error("Bad SOH block %u: 0x%X", expected, b) == BlockRead::kEnded) break;
      continue;
    }
    size_t size = b == kStx ? 1024 : 128;
    BlockRead st = read_block(size, expected, count > 0 || have_header);
    if (st == BlockRead::kEnded) break;
    if (st == BlockRead::kRetry) continue;
    if (st == BlockRead::kRepeat) {
      comm_send_byte(ctx, kAck);
      if (count == 0) comm_send_byte(ctx, kCrcRequest);
      ctx.plat.poll();
      continue;
    }
    if (!have_header) {
      int h = take_header(size);
      if (h >= 0) return h;
      continue;
    }
    if (!take_data(size)) return 0;
  }
  return stop_for(s, m, count, s.ended() ? s.ended() : kQuit);
}

}  // namespace

TransferResult ymodem_receive(TransferSession& session) {
  Batch r(session, session.ctx.transfer.ymodem);
  r.m.shown = false;
  int result = r.run();
  // A failed file is kept as far as it came.
  r.close_file();
  return completed_if(result == 1);
}

}  // namespace orn
