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

enum class Step { kGood, kRepeat, kRetry, kEnded };

struct Batch {
  Batch(TransferSession& session, TransferMessage& msg) : s(session), ctx(session.ctx), m(msg) {}
  TransferSession& s;
  Context& ctx;
  TransferMessage& m;
  // Per file.
  std::FILE* file = nullptr;
  std::string path;
  ymodem::Header header;
  long count = 0;
  uint8_t expected = 0;
  long bytes = 0;
  int errors = 0;
  bool have_header = false;
  bool renamed = false;
  uint8_t data[1024] = {};

  void message(const char* format, int a = 0, int b = 0) {
    panel_message(ctx, m, count, format, a, b);
    ++errors;
  }
  Step error(const char* format, int a = 0, int b = 0) {
    message(format, a, b);
    return purge_and_reply(s, kNak) ? Step::kRetry : Step::kEnded;
  }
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
  Step receive_block(size_t size);
  Step check(size_t size);
  int take_header(size_t size);
  bool take_data(size_t size);
  bool finish_file(std::string& why);
  // The name the file is stored under, as the user reads it.
  std::string stored_name() const { return path.substr(path.rfind('/') + 1); }
  int run();
};

Step Batch::receive_block(size_t size) {
  int num = wait_byte(s, 2);
  if (ends_transfer(num)) return Step::kEnded;
  if (num == kTimeout) return error("Timeout block %u during blocknum", expected);
  int comp = wait_byte(s, 2);
  if (ends_transfer(comp)) return Step::kEnded;
  if (comp == kTimeout) return error("Timeout block %u during ~blocknum", expected);
  uint8_t previous = static_cast<uint8_t>(expected - 1);
  bool repeat = (count > 0 || have_header) && num == previous && comp == 255 - previous;
  if (!repeat && num != expected) return error("Expected blocknum %u, got %u", expected, num);
  if (comp != 255 - num) return error("Expected ~blocknum %u, got %u", 255 - expected, comp);
  Step st = check(size);
  if (st != Step::kGood) return st;
  return repeat ? Step::kRepeat : Step::kGood;
}

Step Batch::check(size_t size) {
  long got = read_bytes(s, data, size, 2);
  if (got < 0) return Step::kEnded;
  if (static_cast<size_t>(got) < size) return error("Timeout data recv, char #%d", got);
  uint8_t trailer[2];
  long hi = read_bytes(s, trailer, 1, 2);
  if (hi < 0) return Step::kEnded;
  if (hi == 0) return error("Timeout crc hibyte");
  long lo = read_bytes(s, trailer + 1, 1, 2);
  if (lo < 0) return Step::kEnded;
  if (lo == 0) return error("Timeout crc lobyte");
  int want = crc16(data, size), have = trailer[0] << 8 | trailer[1];
  if (want != have) return error("Expected crc %u, got %u", want, have);
  return Step::kGood;
}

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
      if (error("Bad SOH block %u: 0x%X", expected, b) == Step::kEnded) break;
      continue;
    }
    size_t size = b == kStx ? 1024 : 128;
    Step st = receive_block(size);
    if (st == Step::kEnded) break;
    if (st == Step::kRetry) continue;
    if (st == Step::kRepeat) {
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

int ymodem_receive(TransferSession& session) {
  Batch r(session, session.ctx.transfer.ymodem);
  r.m.shown = false;
  int result = r.run();
  // A failed file is kept as far as it came.
  r.close_file();
  return result;
}

}  // namespace orn
