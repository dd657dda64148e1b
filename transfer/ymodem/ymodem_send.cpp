// The YMODEM sender: every file matching the pattern, each announced by
// block 0 with its name, length and time, data in 1024-byte blocks (128
// when a chunk fits), the batch ended by an empty block 0.  What a
// receiver prints before its first 'C' is passed over.  As in the XMODEM
// sender, bytes waiting before a block goes out are dropped first.  Once
// every file has been acknowledged the batch has succeeded: a receiver
// may leave without its last ACK reaching us.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "core/context.h"
#include "platform/ascii.h"
#include "platform/file_status.h"
#include "platform/host_files.h"
#include "platform/ticks.h"
#include "transfer/engines.h"
#include "transfer/file_list.h"
#include "transfer/panel.h"
#include "transfer/transfer_session.h"
#include "transfer/transfer_state.h"
#include "transfer/xmodem/block_wire.h"
#include "transfer/ymodem/ymodem_header.h"

namespace orn {

namespace {

using namespace ascii;
using namespace xfer;

// How long the end of the batch waits for its 'C' and for its ACK.
constexpr uint32_t kEndStartSeconds = 10, kEndAckSeconds = 5;

// What a frame's answer was, besides an end of the transfer.
constexpr int kAcked = 1, kPeerCancel = 0, kRetry = -1, kSilent = -2;

struct Sender {
  TransferSession& s;
  TransferMessage& m;
  size_t block_size;
  bool crc = true;
  long count = 0;
  uint8_t number = 0;
  int errors = 0;

  void message(const char* text) {
    panel_message_text(s.ctx, m, count, text);
    ++errors;
  }
  // The answer to a frame within `seconds`: kAck, kPeerCancel, kRetry,
  // kSilent, or what ended the transfer (ends_transfer).
  int answer(const char* what, uint32_t seconds) {
    int b = wait_byte(s, seconds);
    if (ends_transfer(b)) return b;
    if (b == kAck) return kAcked;
    char text[64];
    if (b == kTimeout) {
      std::snprintf(text, sizeof text, "Timeout %s", what);
      message(text);
      return kSilent;
    }
    if (b == kCan && confirmed_cancel(s)) {
      if (s.ended()) return s.ended();
      std::snprintf(text, sizeof text, "CAN %s", what);
      message(text);
      return kPeerCancel;
    }
    std::snprintf(text, sizeof text, "Non-ACK %s: 0x%X", what, b);
    message(text);
    return kRetry;
  }
  // Sends one block until it is acknowledged: 1, 0 when the transfer
  // failed or ended (the peer told).
  int send_block(const uint8_t* data, size_t size) {
    uint8_t frame[kMaxFrame];
    size_t n = build_block(frame, number, data, size, crc);
    char what[24];
    std::snprintf(what, sizeof what, "after block %u", number);
    for (;;) {
      if (errors > kMaxErrors) return give_up(s, m, count, kTooManyErrors);
      drop_waiting(s);
      if (!send_frame(s, frame, n)) return stop_for(s, m, count, kQuit);
      int a = answer(what, 15);
      if (a == kAcked) return 1;
      if (a == kPeerCancel) return 0;
      if (ends_transfer(a)) return stop_for(s, m, count, a);
    }
  }
  // 1 when the receiver acknowledged the end of the file.
  int send_eot() {
    const uint8_t eot = kEot;
    for (int i = 0; i <= kMaxErrors; ++i) {
      drop_waiting(s);
      if (!send_frame(s, &eot, 1)) return stop_for(s, m, count, kQuit);
      int a = answer("during EOT", 15);
      if (a == kAcked) return 1;
      if (a == kPeerCancel) return 0;
      if (ends_transfer(a)) return stop_for(s, m, count, a);
    }
    return give_up(s, m, count, "No ACK on EOT!");
  }
};

// Sends one file's data and its EOT after the receiver's 'C' or NAK; 1 on
// success, 0 when the transfer failed or ended (the peer told).
int send_data(Sender& s, std::FILE* f, long total) {
  Context& ctx = s.s.ctx;
  int b = await_start(s.s, 60, false);
  if (ends_transfer(b)) return stop_for(s.s, s.m, s.count, b);
  if (b == kTimeout) return give_up(s.s, s.m, s.count, "Missing or invalid startup character!");
  s.crc = b == kCrcRequest;
  s.number = 1;
  s.errors = 0;
  long bytes = 0;
  uint8_t data[1024];
  for (;;) {
    size_t got = std::fread(data, 1, s.block_size, f);
    if (got == 0) break;
    std::memset(data + got, 0, sizeof data - got);
    if (!s.send_block(data, got <= 128 ? 128 : 1024)) return 0;
    bytes += static_cast<long>(got);
    ++s.count;
    panel_counts(ctx, s.count, bytes);
    panel_progress(ctx, bytes, total);
    panel_message_age(ctx, s.m, s.count);
    s.errors = 0;
    ++s.number;
  }
  return s.send_eot();
}

// Block 0 and the data of the file at `path`; 1 when it was acknowledged.
int send_file(Sender& s, const std::string& path) {
  Context& ctx = s.s.ctx;
  std::string why;
  std::FILE* f = open_regular_file(ctx.plat.dos_path(path), true, &why);
  std::optional<FileStatus> st = f ? file_status(f) : std::nullopt;
  if (!st) {
    if (f) std::fclose(f);
    return give_up(s.s, s.m, 0, unable_to_open(path, why));
  }
  s.number = 0;
  s.count = 0;
  s.errors = 0;
  panel_file_name(ctx, path.c_str());
  panel_counts(ctx, 0, 0);
  panel_progress(ctx, 0, st->size);
  clear_recovered(ctx, s.m);
  uint8_t header[1024];
  size_t size = ymodem::build_header(header, path, st->size, st->mtime);
  int r = s.send_block(header, size) ? send_data(s, f, st->size) : 0;
  std::fclose(f);
  if (r != 1) return 0;
  s.s.stored();
  clear_recovered(ctx, s.m);
  return 1;
}

// The empty block 0 after every file was acknowledged.  Its ACK only tells
// that the receiver is done, so a receiver that is silent or gone leaves
// the batch a success; a NAK or 'C' has it sent again.  Text in the
// answer's place is its shell once it has left (its exit flush lost the
// ACK): that stays for the terminal, and no block goes into the shell.
int end_batch(Sender& s) {
  uint8_t empty[128] = {};
  s.number = 0;
  s.errors = 0;
  uint8_t frame[kMaxFrame];
  size_t n = build_block(frame, 0, empty, sizeof empty, s.crc);
  for (int i = 0; i <= kMaxErrors; ++i) {
    drop_waiting(s.s);
    if (!send_frame(s.s, frame, n)) return stop_for(s.s, s.m, s.count, kQuit);
    int b = s.s.peek(ticks_from_seconds(kEndAckSeconds));
    if (ends_transfer(b)) return stop_for(s.s, s.m, s.count, b);
    if (b != kNak && b != kCrcRequest && b != kCan) break;
    int a = s.answer("after the last block", kEndAckSeconds);
    if (ends_transfer(a)) return stop_for(s.s, s.m, s.count, a);
    if (a != kRetry) break;
  }
  // An ACK is the receiver's last word.
  if (s.s.peek(0) == kAck) s.s.read(0);
  clear_recovered(s.s.ctx, s.m);
  return 1;
}

int send_batch(TransferSession& session, const char* pattern, int block_size) {
  Context& ctx = session.ctx;
  Sender s{session, ctx.transfer.ymodem, block_size == 128 ? 128u : 1024u};
  s.m.shown = false;
  FileList list;
  bool more = file_list_first(ctx, list, pattern);
  // A receiver already waiting is stopped too.
  if (!more) return give_up(session, s.m, 0, nothing_to_send(list, pattern));
  for (bool first = true;; first = false) {
    int b = await_start(session, more ? 60 : kEndStartSeconds, first);
    if (ends_transfer(b)) return stop_for(session, s.m, s.count, b);
    if (b == kTimeout && !more) return end_batch(s);
    if (b == kTimeout) return give_up(session, s.m, s.count, "Missing startup character!");
    s.crc = b == kCrcRequest;
    drop_waiting(session);
    if (!more) return end_batch(s);
    if (!send_file(s, list.path)) return 0;
    more = file_list_next(ctx, list);
  }
}

}  // namespace

TransferResult ymodem_send(TransferSession& session, const char* pattern, int block_size) {
  return completed_if(send_batch(session, pattern, block_size) == 1);
}

}  // namespace orn
