// The engine's one way out for packets and its one way in.  A packet is
// answered as soon as its EOL arrives: the wait returns with the first
// byte in the ring and whole runs are scanned from it.
#include <cstring>

#include "core/context.h"
#include "platform/ascii.h"
#include "platform/key_codes.h"
#include "platform/ticks.h"
#include "serial/comm.h"
#include "serial/comm_wait.h"
#include "transfer/kermit/kermit_engine.h"
#include "transfer/panel.h"
#include "transfer/transfer_state.h"
#include "ui/screen.h"

namespace orn::kermit {

Engine::~Engine() { close_file(*this); }

void send_packet(Engine& e, char type, int seq, const uint8_t* data, size_t len) {
  size_t n = build_packet(e.framing, type, seq, data, len, e.out);
  if (n && !comm_send_block(e.ctx, e.out, n)) e.quitting = true;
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

char receive_packet(Engine& e) {
  Context& ctx = e.ctx;
  uint32_t deadline =
      comm_deadline(ctx, ticks_covering_seconds(static_cast<uint32_t>(e.peer.time)));
  uint8_t mask = e.framing.mask;
  bool in_packet = false, overflow = false;
  size_t len = 0;
  for (;;) {
    switch (comm_wait_event(ctx, deadline, true)) {
      case WaitResult::kKey:
        if (kbd_get_key(ctx) == keys::kEsc) {
          e.cancelled = true;
          return 0;
        }
        continue;
      case WaitResult::kTimeout:
        return 0;
      case WaitResult::kQuit:
        e.quitting = true;
        return 0;
      case WaitResult::kByte:
        break;
    }
    const uint8_t* run;
    size_t avail = comm_peek_run(ctx, &run, kRingSize);
    size_t i = 0;
    bool done = false;
    while (i < avail && !done) {
      uint8_t b = run[i++] & mask;
      if ((b & 0x7F) == kMark) {
        in_packet = true;
        overflow = false;
        len = 0;
      } else if (!in_packet) {
        continue;
      } else if (b == ascii::kCr || b == e.peer.eol) {
        done = true;
      } else if (len < kRawBuffer) {
        e.raw[len++] = b;
      } else {
        overflow = true;
      }
    }
    comm_take_run(ctx, i);
    if (done) return overflow ? 0 : finish_packet(e, len);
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

void send_error_packet(Engine& e, const std::string& text) {
  Coding c = e.coding;
  c.text = false;
  int limit = send_packet_limit(e.peer) - 12;
  EncodeRun r = encode_data(c, reinterpret_cast<const uint8_t*>(text.data()), text.size(), e.field,
                            0, static_cast<size_t>(limit));
  send_packet(e, 'E', e.n, e.field, r.produced);
}

}  // namespace

void kermit_error(Engine& e, const std::string& text) {
  show_text(e, text);
  send_error_packet(e, text);
}

void echo_error(Engine& e) {
  Coding c = e.coding;
  c.text = false;
  uint8_t text[2 * kRawBuffer];
  size_t n = decode_data(c, e.got.data, e.got.len, text);
  kermit_error(e, std::string(reinterpret_cast<char*>(text), n < 80 ? n : 80));
}

void show_new_file(Engine& e, const std::string& name) {
  panel_file_name(e.ctx, name.c_str());
  panel_counts(e.ctx, 0, 0);
  panel_clear_message(e.ctx);
}

void show_progress(Engine& e) {
  panel_counts(e.ctx, e.packets, static_cast<long>(e.bytes));
  panel_message_age(e.ctx, e.ctx.transfer.kermit, e.packets);
}

bool close_file(Engine& e) {
  bool ok = !e.file || std::fclose(e.file) == 0;
  e.file = nullptr;
  return ok;
}

}  // namespace orn::kermit
