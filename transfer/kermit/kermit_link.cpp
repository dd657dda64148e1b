// The engine's one way out for packets and its one way in.  A packet is
// answered as soon as its EOL arrives: the session's read returns with the
// first byte and the run waiting behind it is scanned at once.
#include <cstring>

#include "core/context.h"
#include "platform/ascii.h"
#include "platform/ticks.h"
#include "serial/comm.h"
#include "serial/comm_wait.h"
#include "serial/rx_ring.h"
#include "transfer/kermit/kermit_engine.h"
#include "transfer/panel.h"
#include "transfer/transfer_session.h"
#include "transfer/transfer_state.h"

namespace orn::kermit {

Engine::Engine(TransferSession& s) : session(s), ctx(s.ctx) {}

Engine::~Engine() { close_file(*this); }

void send_packet(Engine& e, char type, int seq, const uint8_t* data, size_t len) {
  size_t n = build_packet(e.framing, type, seq, data, len, e.out);
  if (n && !comm_send_block(e.ctx, e.out, n)) e.quitting = true;
  e.spoken = true;
}

void send_ack(Engine& e, int seq, const uint8_t* data, size_t len) {
  send_packet(e, 'Y', seq, data, len);
}

void send_nak(Engine& e, int seq) { send_packet(e, 'N', seq, nullptr, 0); }

namespace {

char finish_packet(Engine& e, size_t len) {
  uint8_t mask = e.framing.mask;
  if (parse_packet(e.raw, len, e.framing.check_type, mask, e.got)) return e.got.type;
  // A repeated Send-Init keeps the type 1 check of the exchange.
  if (e.framing.check_type != 1 && len > 2 && e.raw[2] == 'S' &&
      parse_packet(e.raw, len, 1, mask, e.got))
    return e.got.type;
  return 0;
}

}  // namespace

namespace {

// The next run of line bytes into `e.in`: one read within the deadline,
// then whatever already waits behind it; with no deadline (`wait` false)
// only what waits.  False when nothing came or the session ended.
bool refill(Engine& e, uint32_t deadline, bool wait) {
  e.in_pos = e.in_len = 0;
  if (!wait) {
    e.in_len = e.session.take_waiting(e.in, sizeof e.in);
    return e.in_len > 0;
  }
  if (comm_deadline_passed(e.ctx, deadline)) return false;
  int c = e.session.read(ticks_left(comm_deadline(e.ctx, 0), deadline));
  if (c < 0 || c > 0xFF) return false;
  e.in[0] = static_cast<uint8_t>(c);
  e.in_len = 1 + e.session.take_waiting(e.in + 1, sizeof e.in - 1);
  return true;
}

}  // namespace

namespace {

// True when `p[0..n)` holds the end of a packet: inside a packet a CR can
// only be its EOL, since control bytes in the data go prefixed.
bool holds_packet_end(const Engine& e, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = p[i] & 0x7F;
    if (b == ascii::kCr || b == e.peer.eol) return true;
  }
  return false;
}

}  // namespace

void await_peer_packet(Engine& e, uint32_t quiet) {
  if (holds_packet_end(e, e.in + e.in_pos, e.in_len - e.in_pos)) return;
  e.in_pos = e.in_len = 0;
  uint32_t limit = comm_deadline(e.ctx, ticks_covering_seconds(static_cast<uint32_t>(e.peer.time)));
  for (;;) {
    const uint8_t* run = nullptr;
    while (size_t n = comm_peek_run(e.ctx, &run, kRingSize)) {
      bool end = holds_packet_end(e, run, n);
      comm_take_run(e.ctx, n);
      if (end) return;
    }
    uint32_t until = comm_deadline(e.ctx, quiet);
    if (deadline_passed(until, limit)) until = limit;
    if (comm_wait_event(e.ctx, until, false) != WaitResult::kByte) return;
  }
}

char receive_packet(Engine& e) {
  return receive_packet(e, ticks_covering_seconds(static_cast<uint32_t>(e.peer.time)));
}

// Once the peer talks Kermit, a line end outside a packet after a few
// bytes is a packet whose MARK was lost: it counts as a bad packet at
// once, so nobody waits out a time-out.  Before, it is a banner or the
// echo of a terminal that is not raw yet.
char receive_packet(Engine& e, uint32_t ticks) {
  uint32_t deadline = comm_deadline(e.ctx, ticks);
  uint8_t mask = e.framing.mask;
  size_t stray = 0;
  e.timed_out = false;
  for (;;) {
    if (e.in_pos == e.in_len && !refill(e, deadline, ticks > 0)) {
      e.timed_out = true;
      return 0;
    }
    // What follows the EOL stays in `e.in` for the next packet.
    while (e.in_pos < e.in_len) {
      uint8_t b = e.in[e.in_pos++] & mask;
      bool eol = b == ascii::kCr || b == e.peer.eol;
      if ((b & 0x7F) == kMark) {
        e.in_packet = true;
        e.overflow = false;
        e.raw_len = 0;
      } else if (!e.in_packet) {
        if (eol && stray > 2 && e.talking) return 0;
        stray = eol ? 0 : stray + 1;
      } else if (eol) {
        e.in_packet = false;
        return e.overflow ? 0 : finish_packet(e, e.raw_len);
      } else if (e.raw_len < kRawBuffer) {
        e.raw[e.raw_len++] = b;
      } else {
        e.overflow = true;
      }
    }
  }
}

namespace {

void show_text(Engine& e, const std::string& text) {
  std::string escaped;
  for (char c : text.substr(0, 80)) {
    escaped += c;
    if (c == '%') escaped += '%';
  }
  panel_message(e.ctx, e.ctx.transfer.kermit, e.packets, escaped.c_str());
}

}  // namespace

void send_error_packet(Engine& e, const std::string& text) {
  Coding c = e.coding;
  c.text = false;
  int limit = send_packet_limit(e.peer) - 12;
  EncodeRun r = encode_data(c, reinterpret_cast<const uint8_t*>(text.data()), text.size(), e.field,
                            0, static_cast<size_t>(limit));
  send_packet(e, 'E', e.n, e.field, r.produced);
}

void kermit_error(Engine& e, const std::string& text) {
  show_text(e, text);
  send_error_packet(e, text);
}

char fail(Engine& e, const std::string& why) {
  if (!e.failed) {
    kermit_error(e, why);
    e.session.failed(why);
    e.failed = true;
  }
  return kAbort;
}

void echo_error(Engine& e) {
  Coding c = e.coding;
  c.text = false;
  uint8_t text[2 * kRawBuffer];
  size_t n = decode_data(c, e.got.data, e.got.len, text);
  std::string why(reinterpret_cast<char*>(text), n < 80 ? n : 80);
  kermit_error(e, why);
  e.session.failed(why);
  e.failed = true;
}

void show_new_file(Engine& e, const std::string& name) {
  panel_file_name(e.ctx, name.c_str());
  panel_counts(e.ctx, 0, 0);
  panel_clear_message(e.ctx);
}

void show_progress(Engine& e) {
  panel_counts(e.ctx, e.packets, static_cast<long>(e.bytes));
  panel_progress(e.ctx, static_cast<long>(e.bytes), e.total);
  panel_message_age(e.ctx, e.ctx.transfer.kermit, e.packets);
}

void file_done(Engine& e) {
  e.session.stored();
  TransferMessage& m = e.ctx.transfer.kermit;
  if (e.renamed) {
    show_text(e, e.session.note());
  } else {
    panel_clear_message(e.ctx);
    m.shown = false;
  }
  e.renamed = false;
}

bool close_file(Engine& e) {
  bool ok = !e.file || std::fclose(e.file) == 0;
  e.file = nullptr;
  return ok;
}

}  // namespace orn::kermit
