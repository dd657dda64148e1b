// The sender: S, then F, [A,] D ... D, Z for each file of the pattern,
// then B.  An ACK for n, or a NAK for n + 1 (the peer already waits for
// the next packet), moves a state on; a NAK for n, a damaged answer or
// none sends the same packet again at once, at most 11 times; a late
// answer to an earlier packet is passed over.  A packet sent again is
// byte for byte the first: a receiver whose ACK was lost takes it as a
// repeat.  After errors the next new data packet is shorter, and the
// length grows back after a run of clean packets.  When
// both sides stream, data packets go without waiting for answers.
#include <cstdio>
#include <cstring>
#include <optional>

#include "core/context.h"
#include "platform/ascii.h"
#include "platform/file_status.h"
#include "platform/host_files.h"
#include "serial/comm_wait.h"
#include "serial/serial_state.h"
#include "transfer/kermit/kermit_attributes.h"
#include "transfer/kermit/kermit_engine.h"
#include "transfer/kermit/kermit_names.h"
#include "transfer/transfer_session.h"

namespace orn::kermit {

namespace {

constexpr uint32_t kDrainTicks = 54;  // the escape interpreter's byte limit
constexpr uint32_t kDrainLimit = 18 * 30;
constexpr int kStaleLimit = 8;   // late answers passed over while waiting
constexpr int kCleanToGrow = 4;  // clean data packets before the length grows
constexpr int kBreakTries = 3;   // B unanswered once every file was acknowledged

enum class Answer { kAck, kAgain, kStop };

bool acknowledged(const Engine& e, char type) {
  return (type == 'Y' && e.got.seq == e.n) || (type == 'N' && e.got.seq == ((e.n + 1) & 63));
}

// The peer's answer to packet n.
Answer await_answer(Engine& e) {
  for (int stale = 0; stale < kStaleLimit; ++stale) {
    char t = receive_packet(e);
    if (t == 0) return Answer::kAgain;
    if (t == 'E') {
      echo_error(e);
      return Answer::kStop;
    }
    if (acknowledged(e, t)) return Answer::kAck;
    if (t == 'N' && e.got.seq == e.n) return Answer::kAgain;
    // Else a late answer, or our own packet echoed by a terminal that is
    // not raw yet: sending again would only add to the confusion.
  }
  return Answer::kAgain;
}

Answer exchange(Engine& e, char type, const uint8_t* data, size_t len) {
  send_packet(e, type, e.n, data, len);
  return await_answer(e);
}

// The state to go to after an answer: `next` on an ACK, `again` to send
// the packet once more, kAbort when the peer stopped us.
char after(Answer a, char next, char again) {
  return a == Answer::kAck ? next : a == Answer::kAgain ? again : kAbort;
}

void advance(Engine& e) {
  e.n = (e.n + 1) & 63;
  e.retries = 0;
}

// Bytes already waiting (the peer's NAKs, a banner) would be taken for its
// answer: they go until the line is quiet for the escape limit, or for at
// most kDrainLimit of a line that never goes quiet.
void drain_input(Engine& e) {
  if (e.ctx.serial.ring.empty() && e.in_pos == e.in_len) return;
  e.in_pos = e.in_len = 0;
  uint32_t end = comm_deadline(e.ctx, kDrainLimit);
  while (!comm_deadline_passed(e.ctx, end)) {
    int b = e.session.read(kDrainTicks);
    if (b < 0 || b > 0xFF) return;
    e.session.take_waiting(e.in, sizeof e.in);
  }
}

// What the peer's ACK to our Send-Init settles.
void agree(Engine& e, const InitOffer& offer) {
  e.peer = parse_send_init(e.got.data, e.got.len);
  e.framing.npad = e.peer.npad;
  e.framing.padc = e.peer.padc;
  e.framing.eol = e.peer.eol;
  e.framing.check_type = chkt_agreed(offer.chkt, e.peer.chkt);
  e.coding.qctl = e.peer.qctl;
  e.coding.qbin = qbin_agreed(offer.qbin, e.peer.qbin);
  e.streaming = offer.streaming && e.peer.streaming;
  e.attributes = e.peer.attributes;
  e.limit = static_cast<size_t>(send_packet_limit(e.peer) - 12);
}

char send_init(Engine& e) {
  uint8_t init[kInitLength];
  InitOffer offer{.qbin = static_cast<uint8_t>(e.parity ? '&' : 'Y'),
                  .chkt = 3,
                  .streaming = e.reliable,
                  .text = e.text};
  size_t n = build_send_init(offer, init);
  drain_input(e);
  if (e.session.ended()) return 'S';
  Answer a = exchange(e, 'S', init, n);
  if (a != Answer::kAck || e.got.type != 'Y') return after(a, 'S', 'S');
  agree(e, offer);
  e.talking = true;
  advance(e);
  return 'F';
}

// The state after the next field is read: more data, the end of the file
// (at once for an empty file), or a read error, which must not pass for
// the end of the file.
char next_data(Engine& e) {
  if (e.discard) return 'Z';
  switch (fill_field(e)) {
    case Fill::kData:
      return 'D';
    case Fill::kEnd:
      return 'Z';
    case Fill::kError:
      break;
  }
  return fail(e, "File I/O Error");
}

bool open_next(Engine& e, std::string& why) {
  e.file = open_regular_file(e.ctx.plat.dos_path(e.path), true, &why);
  if (!e.file) return false;
  e.src_len = e.field_took = 0;
  e.file_end = e.discard = false;
  std::optional<FileStatus> st = file_status(e.file);
  e.total = st ? st->size : -1;
  e.mtime = st ? st->mtime : -1;
  return true;
}

char send_file_header(Engine& e) {
  std::string why;
  if (!e.file && !open_next(e, why)) return fail(e, unable_to_open(e.path, why));
  std::string name = announced_name(e.path);
  Coding c = e.coding;
  c.text = false;
  size_t limit = static_cast<size_t>(send_packet_limit(e.peer) - 12);
  EncodeRun r =
      encode_data(c, reinterpret_cast<const uint8_t*>(name.data()), name.size(), e.field, 0, limit);
  e.packets = 0;
  e.bytes = 0;
  show_new_file(e, e.path);
  Answer a = exchange(e, 'F', e.field, r.produced);
  if (a != Answer::kAck) return after(a, 'F', 'F');
  advance(e);
  if (e.attributes) return 'T';  // 'A' is kAbort
  return next_data(e);           // an empty file: its header, then its end
}

// The receiver may refuse the file in its answer ('N' first).
char send_attributes(Engine& e) {
  uint8_t a[kAttributesLength];
  size_t n = build_attributes(e.text, e.total, e.mtime, a);
  Answer got = exchange(e, 'A', a, n);
  if (got != Answer::kAck) return after(got, 'T', 'T');
  if (e.got.type == 'Y' && e.got.len > 0 && e.got.data[0] == 'N') {
    e.discard = true;
    e.session.skipped("Refused by the receiver");
  }
  advance(e);
  return next_data(e);
}

// Only the next field is cut: the one held goes out again as it was.
void shrink(Engine& e) { e.limit = e.limit / 2 > kSmallestField ? e.limit / 2 : kSmallestField; }

void grow(Engine& e) {
  size_t most = static_cast<size_t>(send_packet_limit(e.peer) - 12);
  e.limit = e.limit * 2 < most ? e.limit * 2 : most;
  e.clean = 0;
}

// An ACK with X stops the file, one with Z the batch.
void take_interruption(Engine& e) {
  if (e.got.type != 'Y' || e.got.len == 0) return;
  uint8_t c = e.got.data[0];
  if (c != 'X' && c != 'Z') return;
  e.discard = true;
  e.stop_batch = c == 'Z';
  e.session.skipped("Stopped by the receiver");
}

char data_sent(Engine& e) {
  field_acknowledged(e);
  advance(e);
  ++e.packets;
  show_progress(e);
  return next_data(e);
}

// Streaming: the receiver speaks only to stop us.
char stream_data(Engine& e) {
  send_packet(e, 'D', e.n, e.field, e.field_len);
  if (receive_packet(e, 0) == 'E') {
    echo_error(e);
    return kAbort;
  }
  return data_sent(e);
}

char send_data(Engine& e) {
  if (e.streaming) return stream_data(e);
  Answer a = exchange(e, 'D', e.field, e.field_len);
  if (a == Answer::kStop) return kAbort;
  if (a == Answer::kAgain) {
    e.clean = 0;
    if (e.retries >= 2) shrink(e);
    return 'D';
  }
  if (e.retries == 1 && ++e.clean >= kCleanToGrow) grow(e);
  take_interruption(e);
  return data_sent(e);
}

char send_eof(Engine& e) {
  static const uint8_t kDiscard[] = {'D'};
  Answer a = exchange(e, 'Z', kDiscard, e.discard ? 1 : 0);
  if (a != Answer::kAck) return after(a, 'Z', 'Z');
  advance(e);
  close_file(e);
  if (!e.discard) file_done(e);
  if (e.stop_batch || !file_list_next(e.ctx, e.list)) return 'B';
  e.path = e.list.path;
  return 'F';
}

// Every file was acknowledged: a receiver that ends after its last ACK
// (which the line then lost) has all it needs, so a few tries do.
char send_break(Engine& e) {
  Answer a = exchange(e, 'B', nullptr, 0);
  if (a == Answer::kAgain && e.retries >= kBreakTries) return kComplete;
  if (a != Answer::kAck) return after(a, 'B', 'B');
  advance(e);
  return kComplete;
}

struct SendState {
  char letter;
  char (*run)(Engine&);
};

constexpr SendState kSendStates[] = {
    {'S', send_init}, {'F', send_file_header}, {'T', send_attributes},
    {'D', send_data}, {'Z', send_eof},         {'B', send_break},
};

char send_step(Engine& e, char state) {
  for (const SendState& s : kSendStates)
    if (s.letter == state) return s.run(e);
  return kAbort;
}

// Tops the held bytes up from the file; false on a read error.
bool top_up(Engine& e) {
  while (!e.file_end && e.src_len < sizeof e.src) {
    size_t got = std::fread(e.src + e.src_len, 1, sizeof e.src - e.src_len, e.file);
    e.src_len += got;
    if (got == 0) {
      e.file_end = true;
      if (std::ferror(e.file)) return false;
    }
  }
  return true;
}

}  // namespace

Fill fill_field(Engine& e) {
  e.field_len = e.field_took = 0;
  if (!top_up(e)) return Fill::kError;
  if (e.src_len == 0) return Fill::kEnd;
  EncodeRun r = encode_data(e.coding, e.src, e.src_len, e.field, 0, e.limit);
  e.field_len = r.produced;
  e.field_took = r.consumed;
  return Fill::kData;
}

void field_acknowledged(Engine& e) {
  std::memmove(e.src, e.src + e.field_took, e.src_len - e.field_took);
  e.src_len -= e.field_took;
  e.bytes += static_cast<uint32_t>(e.field_took);
  e.field_took = 0;
}

char run_sender(Engine& e, const char* pattern) {
  std::string typed = pattern ? pattern : "";
  if (!file_list_first(e.ctx, e.list, typed.c_str()))
    return fail(e, nothing_to_send(e.list, typed));
  e.path = e.list.path;
  return run_states(e, 'S', send_step);
}

}  // namespace orn::kermit
