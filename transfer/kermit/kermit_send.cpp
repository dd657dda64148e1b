// The sender: S, then F, D ... D, Z for each file of the pattern, then B.
// An ACK for n, or a NAK for n + 1 (the peer already waits for the next
// packet), moves a state on; anything else sends the same packet again,
// at most 11 times.
#include <cstdio>
#include <optional>

#include "core/context.h"
#include "platform/ascii.h"
#include "platform/file_status.h"
#include "platform/host_files.h"
#include "serial/comm_wait.h"
#include "serial/serial_state.h"
#include "transfer/kermit/kermit_engine.h"
#include "transfer/kermit/kermit_names.h"
#include "transfer/transfer_session.h"

namespace orn::kermit {

namespace {

constexpr uint32_t kDrainTicks = 54;  // the escape interpreter's byte limit
constexpr uint32_t kDrainLimit = 18 * 30;

bool acknowledged(const Engine& e, char type) {
  return (type == 'Y' && e.got.seq == e.n) || (type == 'N' && e.got.seq == ((e.n + 1) & 63));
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

char send_init(Engine& e) {
  uint8_t init[kInitLength];
  uint8_t offer = e.parity ? '&' : 'Y';
  build_send_init(offer, 1, init);
  drain_input(e);
  if (e.session.ended()) return 'S';
  send_packet(e, 'S', 0, init, kInitLength);
  char t = receive_packet(e);
  if (t == 0 || t == 'N' || (t == 'Y' && e.got.seq != e.n)) return 'S';
  if (t == 'E') {
    echo_error(e);
    return kAbort;
  }
  if (t != 'Y') return kAbort;
  e.peer = parse_send_init(e.got.data, e.got.len);
  e.framing.npad = e.peer.npad;
  e.framing.padc = e.peer.padc;
  e.framing.eol = e.peer.eol;
  e.framing.check_type = e.peer.chkt;
  e.coding.qctl = e.peer.qctl;
  e.coding.qbin = qbin_agreed(offer, e.peer.qbin);
  advance(e);
  return 'F';
}

// The state after the next field is read: more data, the end of the file
// (at once for an empty file), or a read error, which must not pass for
// the end of the file.
char next_data(Engine& e) {
  switch (fill_field(e)) {
    case Fill::kData:
      return 'D';
    case Fill::kEnd:
      return 'Z';
    case Fill::kError:
      break;
  }
  kermit_error(e, "File I/O Error");
  e.session.failed("File I/O Error");
  return kAbort;
}

char send_file_header(Engine& e) {
  if (!e.file) {
    e.file = open_regular_file(e.ctx.plat.dos_path(e.path));
    if (!e.file) {
      std::string why = "Unable to Open '" + e.path + "'";
      kermit_error(e, why);
      e.session.failed(why);
      return kAbort;
    }
    e.file_pos = e.file_len = 0;
    e.file_end = false;
    std::optional<FileStatus> st = file_status(e.file);
    e.total = st ? st->size : -1;
  }
  std::string name = announced_name(e.path);
  Coding c = e.coding;
  c.text = false;
  size_t limit = static_cast<size_t>(send_packet_limit(e.peer) - 12);
  EncodeRun r =
      encode_data(c, reinterpret_cast<const uint8_t*>(name.data()), name.size(), e.field, 0, limit);
  e.packets = 0;
  e.bytes = 0;
  show_new_file(e, e.path);
  send_packet(e, 'F', e.n, e.field, r.produced);
  char t = receive_packet(e);
  if (t == 'E') {
    echo_error(e);
    return kAbort;
  }
  if (!acknowledged(e, t)) return t == 0 || t == 'N' || t == 'Y' ? 'F' : kAbort;
  advance(e);
  return next_data(e);  // an empty file: its header, then its end
}

char send_data(Engine& e) {
  send_packet(e, 'D', e.n, e.field, e.field_len);
  char t = receive_packet(e);
  if (t == 'E') {
    echo_error(e);
    return kAbort;
  }
  if (!acknowledged(e, t)) return t == 0 || t == 'N' || t == 'Y' ? 'D' : kAbort;
  advance(e);
  ++e.packets;
  show_progress(e);
  return next_data(e);
}

char send_eof(Engine& e) {
  send_packet(e, 'Z', e.n, nullptr, 0);
  char t = receive_packet(e);
  if (t == 'E') {
    echo_error(e);
    return kAbort;
  }
  if (!acknowledged(e, t)) return t == 0 || t == 'N' || t == 'Y' ? 'Z' : kAbort;
  advance(e);
  close_file(e);
  file_done(e);
  if (!file_list_next(e.ctx, e.list)) return 'B';
  e.path = e.list.path;
  return 'F';
}

char send_break(Engine& e) {
  send_packet(e, 'B', e.n, nullptr, 0);
  char t = receive_packet(e);
  if (t == 'E') {
    echo_error(e);
    return kAbort;
  }
  if (!acknowledged(e, t)) return t == 0 || t == 'N' || t == 'Y' ? 'B' : kAbort;
  advance(e);
  return kComplete;
}

struct SendState {
  char letter;
  char (*run)(Engine&);
};

constexpr SendState kSendStates[] = {
    {'S', send_init}, {'F', send_file_header}, {'D', send_data}, {'Z', send_eof}, {'B', send_break},
};

char send_step(Engine& e, char state) {
  for (const SendState& s : kSendStates)
    if (s.letter == state) return s.run(e);
  return kAbort;
}

}  // namespace

Fill fill_field(Engine& e) {
  e.field_len = 0;
  size_t limit = static_cast<size_t>(send_packet_limit(e.peer) - 12);
  size_t consumed = 0;
  for (;;) {
    if (e.file_pos == e.file_len) {
      if (e.file_end) break;
      e.file_len = std::fread(e.file_buf, 1, sizeof e.file_buf, e.file);
      e.file_pos = 0;
      if (e.file_len == 0) {
        e.file_end = true;
        if (std::ferror(e.file)) return Fill::kError;
        break;
      }
    }
    EncodeRun r = encode_data(e.coding, e.file_buf + e.file_pos, e.file_len - e.file_pos, e.field,
                              e.field_len, limit);
    e.file_pos += r.consumed;
    e.bytes += static_cast<uint32_t>(r.consumed);
    consumed += r.consumed;
    e.field_len += r.produced;
    if (r.full) break;
  }
  return consumed ? Fill::kData : Fill::kEnd;
}

char run_sender(Engine& e, const char* pattern) {
  std::string typed = pattern ? pattern : "";
  if (!file_list_first(e.ctx, e.list, typed.c_str())) {
    bool pattern = typed.find_first_of("*?") != std::string::npos;
    std::string why = pattern ? "No files match" : "File Not Found!";
    kermit_error(e, why);
    e.session.failed(why);
    return kAbort;
  }
  e.path = e.list.path;
  return run_states(e, 'S', send_step);
}

}  // namespace orn::kermit
