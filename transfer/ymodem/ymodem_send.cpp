// The YMODEM sender: every file matching the pattern, each announced by
// block 0 with its name, length and time, data in 1024-byte blocks (128
// when a chunk fits), the batch ended by an empty block 0.  As in the
// XMODEM sender, bytes waiting before a block goes out are dropped first.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "core/context.h"
#include "platform/ascii.h"
#include "platform/file_status.h"
#include "platform/host_files.h"
#include "platform/ticks.h"
#include "serial/comm.h"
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

enum class Answer { kAck, kCancelled, kPeerCancel, kRetry, kTooMany };

bool confirmed_cancel(Context& ctx) {
  int b = wait_byte(ctx, 2);
  return b == kCan || b == kNoByte || b == kCancelled;
}

struct Sender {
  Context& ctx;
  TransferMessage& m;
  size_t block_size;
  bool crc = true;
  long count = 0;
  uint8_t number = 0;
  int errors = 0;

  void message(const char* format, int a = 0, int b = 0) {
    panel_message(ctx, m, count, format, a, b);
    ++errors;
  }
  // Sends one block until it is acknowledged, with the key and error
  // checks before every try.
  Answer send_block(const uint8_t* data, size_t size) {
    uint8_t frame[kMaxFrame];
    size_t n = build_block(frame, number, data, size, crc);
    for (;;) {
      if (ctrl_x_pressed(ctx)) return Answer::kCancelled;
      if (errors > 10) {
        message("Maximum number or errors exceeded!");
        return Answer::kTooMany;
      }
      drop_waiting(ctx);
      if (!comm_send_block(ctx, frame, n)) return Answer::kCancelled;
      int b = wait_byte(ctx, 15);
      if (b == kCancelled) return Answer::kCancelled;
      if (b == kAck) return Answer::kAck;
      if (b == kNoByte) {
        message("Timeout after block %u", number);
      } else if (b == kCan && confirmed_cancel(ctx)) {
        message("CAN after block %u", number);
        return Answer::kPeerCancel;
      } else {
        message("Non-ACK after block %u: 0x%X", number, b);
      }
    }
  }
  // 1 when the receiver acknowledged the end of the file.
  int send_eot() {
    for (int i = 0; i < 10; ++i) {
      drop_waiting(ctx);
      comm_send_byte(ctx, kEot);
      ctx.plat.poll();
      int b = wait_byte(ctx, 15);
      if (b == kCancelled) return -1;
      if (b == kAck) return 1;
      if (b == kNoByte) {
        message("Timeout during EOT");
      } else if (b == kCan && confirmed_cancel(ctx)) {
        message("CAN during EOT");
        return 0;
      } else {
        message("Non-ACK during EOT: 0x%X", b);
      }
    }
    message("No ACK on EOT!");
    return 0;
  }
};

// The receiver's start byte: 'C' asks for the CRC, NAK for the checksum;
// other bytes are noise.  kNoByte at the deadline, kCancelled.
int start_byte(Context& ctx, uint32_t seconds) {
  uint32_t end = deadline_after(ctx.plat.tick_count(), ticks_from_seconds(seconds));
  for (;;) {
    uint32_t left = (ticks_left(ctx.plat.tick_count(), end) + 17) / 18;
    if (left == 0) return kNoByte;
    int b = wait_byte(ctx, left);
    if (b == kCancelled || b == kNoByte || b == kCrcRequest || b == kNak) return b;
  }
}

// Sends one file's data and its EOT; 1 on success.
int send_data(Sender& s, std::FILE* f) {
  Context& ctx = s.ctx;
  int b = start_byte(ctx, 60);
  if (b == kCancelled) return -1;
  if (b == kNoByte) {
    s.message("Missing or invalid startup character!");
    return -1;
  }
  s.crc = b == kCrcRequest;
  s.number = 1;
  s.errors = 0;
  long bytes = 0;
  uint8_t data[1024];
  for (;;) {
    size_t got = std::fread(data, 1, s.block_size, f);
    if (got == 0) break;
    std::memset(data + got, 0, sizeof data - got);
    Answer a = s.send_block(data, got <= 128 ? 128 : 1024);
    if (a == Answer::kPeerCancel) return 0;
    if (a != Answer::kAck) return -1;
    bytes += static_cast<long>(got);
    ++s.count;
    panel_counts(ctx, s.count, bytes);
    panel_message_age(ctx, s.m, s.count);
    s.errors = 0;
    ++s.number;
  }
  return s.send_eot();
}

}  // namespace

int ymodem_send(TransferSession& session, const char* pattern, int block_size) {
  Context& ctx = session.ctx;
  Sender s{ctx, ctx.transfer.ymodem, block_size == 128 ? 128u : 1024u};
  FileList list;
  bool first = true;
  for (;;) {
    int b = start_byte(ctx, 60);
    if (b == kCancelled || b == kNoByte) {
      if (b == kNoByte) s.message("Missing startup character!");
      send_cancel(ctx);
      return 0;
    }
    s.crc = b == kCrcRequest;
    drop_waiting(ctx);
    bool more = first ? file_list_first(ctx, list, pattern) : file_list_next(ctx, list);
    if (first && !more) {
      panel_message_text(ctx, s.m, 0, (std::string("Unable to match '") + pattern + "'").c_str());
      send_cancel(ctx);
      return 0;
    }
    first = false;
    s.number = 0;
    s.count = 0;
    s.m.shown = false;
    uint8_t header[1024] = {};
    size_t size = 128;
    std::FILE* f = nullptr;
    if (more) {
      f = open_regular_file(ctx.plat.dos_path(list.path));
      std::optional<FileStatus> st = f ? file_status(f) : std::nullopt;
      if (!st) {
        if (f) std::fclose(f);
        panel_message_text(ctx, s.m, 0, ("Unable to Open '" + list.path + "'").c_str());
        send_cancel(ctx);
        return 0;
      }
      panel_file_name(ctx, list.path.c_str());
      panel_counts(ctx, 0, 0);
      panel_clear_message(ctx);
      size = ymodem::build_header(header, list.path, st->size, st->mtime);
    }
    Answer a = s.send_block(header, size);
    if (a != Answer::kAck) {
      if (f) std::fclose(f);
      if (a != Answer::kPeerCancel) send_cancel(ctx);
      return 0;
    }
    if (!f) return 1;
    int r = send_data(s, f);
    std::fclose(f);
    if (r != 1) {
      if (r < 0) send_cancel(ctx);
      return 0;
    }
  }
}

}  // namespace orn
