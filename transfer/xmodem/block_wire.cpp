#include "transfer/xmodem/block_wire.h"

#include <cstring>

#include "core/context.h"
#include "platform/ascii.h"
#include "platform/ticks.h"
#include "serial/comm.h"
#include "serial/comm_wait.h"
#include "transfer/crc.h"
#include "transfer/panel.h"
#include "transfer/peer_text.h"
#include "transfer/transfer_state.h"

namespace orn::xfer {

namespace {

// How long the line must stay quiet after a start letter in a banner.
constexpr uint32_t kStartQuietTicks = 2;
// The CANs that stop a peer: a receiver that also speaks ZMODEM takes
// fewer than five for noise while it waits for its first block.
constexpr int kCancelRun = 8;
constexpr int kCancelRepeats = 3;
// One the CANs reached in the middle of a block takes them for its data,
// times out and asks again within a few seconds: the drain waits for that.
constexpr uint32_t kCancelQuiet = 4 * 18, kCancelLimit = 20 * 18;
constexpr uint32_t kCancelGap = 9;  // half a second
// A sender at its EOT reads no CAN: it sends the EOT again for any
// answer but ACK, and gives up after about ten.
constexpr int kEotAnswers = 12;

bool is_start(int b) { return b == kCrcRequest || b == ascii::kNak; }

}  // namespace

uint8_t checksum8(const uint8_t* data, size_t n) {
  uint8_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum = static_cast<uint8_t>(sum + data[i]);
  return sum;
}

size_t build_block(uint8_t* frame, uint8_t number, const uint8_t* data, size_t size, bool use_crc) {
  frame[0] = size == 1024 ? ascii::kStx : ascii::kSoh;
  frame[1] = number;
  // The complement lets a receiver detect a damaged number: block 1 goes out as 1, 254.
  frame[2] = static_cast<uint8_t>(255 - number);
  std::memcpy(frame + 3, data, size);
  size_t n = 3 + size;
  if (use_crc) {
    uint16_t crc = crc16(data, size);
    // High byte first, the order in which the receivers put it together: 0x1234 goes out as 0x12,
    // 0x34.
    frame[n++] = static_cast<uint8_t>(crc >> 8);
    frame[n++] = static_cast<uint8_t>(crc & 0xFF);
  } else {
    frame[n++] = checksum8(data, size);
  }
  return n;
}

int wait_byte(TransferSession& s, uint32_t seconds) { return s.read(ticks_from_seconds(seconds)); }

long read_bytes(TransferSession& s, uint8_t* out, size_t n, uint32_t seconds) {
  size_t got = 0;
  while (got < n) {
    // What is in the ring already is taken in runs, without a wait.
    size_t k = s.take_waiting(out + got, n - got);
    if (k > 0) {
      got += k;
      continue;
    }
    int b = wait_byte(s, seconds);
    if (ends_transfer(b)) return -1;
    if (b == kTimeout) break;
    out[got++] = static_cast<uint8_t>(b);
  }
  return static_cast<long>(got);
}

bool purge_and_reply(TransferSession& s, uint8_t reply) {
  for (;;) {
    int b = wait_byte(s, 2);
    if (ends_transfer(b)) return false;
    if (b == kTimeout) break;
  }
  comm_send_byte(s.ctx, reply);
  s.ctx.plat.poll();
  return true;
}

void drop_waiting(TransferSession& s) {
  s.ctx.plat.poll();
  uint8_t sink[1024];
  while (s.take_waiting(sink, sizeof sink) > 0) {
  }
}

bool send_frame(TransferSession& s, const uint8_t* frame, size_t n) {
  return comm_queue_block(s.ctx, frame, n);
}

int await_start(TransferSession& s, uint32_t seconds, bool banner) {
  // The deadline is fixed on entry, so a long banner cannot keep extending the wait.
  uint32_t deadline = comm_deadline(s.ctx, ticks_from_seconds(seconds));
  int b = kTimeout;
  for (;;) {
    if (!is_start(b)) {
      uint32_t left = ticks_left(s.ctx.plat.tick_count(), deadline);
      if (left == 0) return kTimeout;
      b = s.read(left);
      if (b == kTimeout || ends_transfer(b)) return b;
      continue;
    }
    if (!banner) return b;
    int next = s.read(kStartQuietTicks);
    // In a banner's "CONNECT" each 'C' is followed at once by another letter and is passed over;
    // "CC", or a 'C' followed by silence, is accepted.
    if (next == kTimeout || next == b) return b;
    if (ends_transfer(next)) return next;
    // The byte just read may itself be a start letter, so it is tested before another read.
    b = next;
  }
}

bool confirmed_cancel(TransferSession& s) {
  int b = wait_byte(s, 2);
  // An ended transfer counts as confirmed too, so callers look at s.ended() before they report a
  // CAN from the peer.
  return b == ascii::kCan || b == kTimeout || ends_transfer(b);
}

void send_cancel(Context& ctx, int count) {
  for (int i = 0; i < count; ++i) comm_send_byte(ctx, ascii::kCan);
  ctx.plat.poll();
}

int stop_for(TransferSession& s, TransferMessage& m, long block, int why) {
  if (why == kLineClosed) {
    panel_message_text(s.ctx, m, block, "Line Closed");
    return 0;
  }
  if (why == kQuit) {
    send_cancel(s.ctx);
    return 0;
  }
  stop_peer(s);
  panel_message_text(s.ctx, m, block, "Cancelled");
  return 0;
}

void stop_peer(TransferSession& s, bool mid_transfer) {
  send_cancel(s.ctx, kCancelRun);
  // A receiver reading a block when the CANs come takes the first for a
  // bad header and throws the rest of its input away; the next run finds
  // it waiting, and two in a row stop it.  A sender reads them at its ACK.
  if (mid_transfer && s.sending) {
    comm_sleep(s.ctx, kCancelGap, false);
    send_cancel(s.ctx, kCancelRun);
  }
  // A receiver that asks again on its own (a lone 'C' or NAK) missed it.
  int again = 0, eots = 0;
  auto answer = [&](const uint8_t* d, size_t n) {
    if (n != 1) return;
    if (is_start(d[0]) && again++ < kCancelRepeats) send_cancel(s.ctx, kCancelRun);
    if (d[0] == ascii::kEot && eots++ < kEotAnswers) send_cancel(s.ctx, kCancelRun);
  };
  // Blocks have no end a reader can find from their middle: only a short
  // text at the end, as a shell's prompt, is the terminal's.
  uint32_t quiet = mid_transfer ? kCancelQuiet : 18;
  s.drain([](const uint8_t*, size_t) { return kNoUnitEnd; }, quiet, kCancelLimit, answer);
}

}  // namespace orn::xfer

namespace orn {

void xymodem_refuse(TransferSession& s, const std::string&) { xfer::stop_peer(s, false); }

}  // namespace orn

namespace orn::xfer {

int give_up(TransferSession& s, TransferMessage& m, long block, const std::string& reason) {
  stop_peer(s);
  panel_message_text(s.ctx, m, block, reason.c_str());
  s.failed(reason);
  return 0;
}

void clear_recovered(Context& ctx, TransferMessage& m) {
  m.text[0] = 0;
  if (m.shown) panel_clear_message(ctx);
  m.shown = false;
}

void BlockReceiver::message(const char* format, int a, int b) {
  panel_message(s.ctx, m, count, format, a, b);
  ++errors;
}

BlockRead BlockReceiver::error(const char* format, int a, int b) {
  message(format, a, b);
  return purge_and_reply(s, ascii::kNak) ? BlockRead::kRetry : BlockRead::kEnded;
}

BlockRead BlockReceiver::read_block(size_t size, int shown, bool repeat_ok) {
  int num = wait_byte(s, 2);
  if (ends_transfer(num)) return BlockRead::kEnded;
  if (num == kTimeout) return error("Timeout block %d during blocknum", shown);
  int comp = wait_byte(s, 2);
  if (ends_transfer(comp)) return BlockRead::kEnded;
  if (comp == kTimeout) return error("Timeout block %d during ~blocknum", shown);
  uint8_t previous = static_cast<uint8_t>(expected - 1);
  bool repeat = repeat_ok && num == previous && comp == 255 - previous;
  if (!repeat && num != expected) return error("Expected blocknum %u, got %u", expected, num);
  if (comp != 255 - num) return error("Expected ~blocknum %u, got %u", 255 - expected, comp);
  BlockRead got = read_data(size);
  if (got != BlockRead::kGood) return got;
  return repeat ? BlockRead::kRepeat : BlockRead::kGood;
}

BlockRead BlockReceiver::read_data(size_t size) {
  long got = read_bytes(s, data, size, 2);
  if (got < 0) return BlockRead::kEnded;
  if (static_cast<size_t>(got) < size) return error("Timeout data recv, char #%d", got);
  uint8_t trailer[2];
  if (crc) {
    long hi = read_bytes(s, trailer, 1, 2);
    if (hi < 0) return BlockRead::kEnded;
    if (hi == 0) return error("Timeout crc hibyte");
  }
  long lo = read_bytes(s, trailer + (crc ? 1 : 0), 1, 2);
  if (lo < 0) return BlockRead::kEnded;
  if (lo == 0) return error(crc ? "Timeout crc lobyte" : "Timeout checksum");
  if (crc) {
    int want = crc16(data, size), have = trailer[0] << 8 | trailer[1];
    if (want != have) return error("Expected crc %u, got %u", want, have);
  } else {
    int want = checksum8(data, size), have = trailer[0];
    if (want != have) return error("Expected checksum %u, got %u", want, have);
  }
  return BlockRead::kGood;
}

}  // namespace orn::xfer
