// The receiver: R waits for the Send-Init, then F (a file header or the
// end of the batch) and D (attributes, then data until Z).  It sends only answers: an ACK
// for the packet expected, the same ACK again for a repeat of the one
// before (the peer lost it), a NAK with n when nothing good came.
#include <cstdio>
#include <string_view>

#include "core/context.h"
#include "platform/host_files.h"
#include "transfer/kermit/kermit_attributes.h"
#include "transfer/kermit/kermit_engine.h"
#include "transfer/panel.h"
#include "transfer/received_file.h"
#include "transfer/transfer_session.h"
#include "transfer/transfer_state.h"

namespace orn::kermit {

namespace {

int previous(int n) { return (n + 63) & 63; }

void advance(Engine& e) {
  e.n = (e.n + 1) & 63;
  e.old_retries = e.retries;
  e.retries = 0;
}

// A repeat of the packet before costs the previous state's retries.
bool repeat_allowed(Engine& e) { return e.old_retries++ <= kRetryLimit; }

void ack_send_init(Engine& e, int seq) {
  uint8_t init[kInitLength];
  uint8_t answer = qbin_answer(e.peer.qbin, e.parity);
  build_send_init(answer, e.peer.chkt, init);
  int check = e.framing.check_type;
  e.framing.check_type = 1;
  send_ack(e, seq, init, kInitLength);
  e.framing.check_type = check;
}

char receive_init(Engine& e) {
  char t = receive_packet(e);
  if (t == 0) {
    if (!e.session.ended()) send_nak(e, e.n);
    return 'R';
  }
  if (t == 'E') {
    echo_error(e);
    return kAbort;
  }
  if (t != 'S') return kAbort;
  e.peer = parse_send_init(e.got.data, e.got.len);
  e.n = e.got.seq;
  e.framing.npad = e.peer.npad;
  e.framing.padc = e.peer.padc;
  e.framing.eol = e.peer.eol;
  e.coding.qctl = e.peer.qctl;
  e.coding.qbin = qbin_agreed(qbin_answer(e.peer.qbin, e.parity), e.peer.qbin);
  ack_send_init(e, e.n);
  e.framing.check_type = e.peer.chkt;
  advance(e);
  return 'F';
}

// A file that cannot be created is refused with an E packet: the peer
// negotiated no attributes, so there is no refusal of one file alone.
char open_file(Engine& e) {
  Coding c = e.coding;
  c.text = false;
  uint8_t sent[2 * kRawBuffer];
  size_t n = decode_data(c, e.got.data, e.got.len, sent);
  ReceivedFile r =
      open_received(e.session, e.kermit_dir, std::string_view(reinterpret_cast<char*>(sent), n));
  if (!r.file) {
    kermit_error(e, r.error);
    e.session.failed(r.error);
    return kAbort;
  }
  e.file = r.file;
  e.path = r.path;
  e.renamed = r.renamed;
  e.total = -1;
  show_new_file(e, r.name);
  send_ack(e, e.n);
  e.packets = 0;
  e.bytes = 0;
  advance(e);
  return 'D';
}

char receive_file_header(Engine& e) {
  char t = receive_packet(e);
  if (t == 0) {
    if (!e.session.ended()) send_nak(e, e.n);
    return 'F';
  }
  if (t == 'E') {
    echo_error(e);
    return kAbort;
  }
  int seq = e.got.seq;
  if (t == 'F' && seq == e.n) return open_file(e);
  if (t == 'B' && seq == e.n) {
    send_ack(e, e.n);
    return kComplete;
  }
  if ((t == 'S' || t == 'Z') && seq == previous(e.n)) {
    if (!repeat_allowed(e)) return kAbort;
    if (t == 'S')
      ack_send_init(e, seq);
    else
      send_ack(e, seq);
    e.retries = 0;
    return 'F';
  }
  return kAbort;
}

char write_data(Engine& e) {
  uint8_t decoded[2 * kRawBuffer];
  size_t n = decode_data(e.coding, e.got.data, e.got.len, decoded);
  if (n && std::fwrite(decoded, 1, n, e.file) != n) {
    kermit_error(e, "File I/O Error");
    return kAbort;
  }
  e.bytes += static_cast<uint32_t>(n);
  send_ack(e, e.n);
  ++e.packets;
  show_progress(e);
  advance(e);
  return 'D';
}

// The attributes a sender announces ahead of the data: only the length
// is used, as the panel's total.  An empty ACK accepts the file.
char take_attributes(Engine& e) {
  // The attributes travel as they are: C-Kermit sends its '#' (the date's
  // tag) unprefixed, so decoding them as data would eat the tags.
  long length = attribute_length(e.got.data, e.got.len);
  if (length >= 0) e.total = length;
  send_ack(e, e.n);
  advance(e);
  return 'D';
}

// A Z with 'D' in its data: the sender discarded the file.
char end_of_file(Engine& e) {
  bool discarded = e.got.len > 0 && e.got.data[0] == 'D';
  // Written data must reach the disk before the file counts as received.
  if (!close_file(e) && !discarded) {
    kermit_error(e, "File I/O Error");
    e.session.failed("File I/O Error");
    return kAbort;
  }
  send_ack(e, e.n);
  advance(e);
  if (discarded) {
    remove_regular_file(e.path);
    e.session.skipped("Sender discarded the file");
    panel_message(e.ctx, e.ctx.transfer.kermit, e.packets, "Sender discarded the file");
  } else {
    file_done(e);
  }
  return 'F';
}

char receive_data(Engine& e) {
  char t = receive_packet(e);
  if (t == 0) {
    if (!e.session.ended()) send_nak(e, e.n);
    return 'D';
  }
  if (t == 'E') {
    echo_error(e);
    return kAbort;
  }
  int seq = e.got.seq;
  if (t == 'D' && seq == e.n) return write_data(e);
  if (t == 'A' && seq == e.n) return take_attributes(e);
  if ((t == 'D' || t == 'F' || t == 'A') && seq == previous(e.n)) {
    if (!repeat_allowed(e)) return kAbort;
    // Empty: data in the ACK of a D packet would ask the sender to stop.
    send_ack(e, seq);
    e.retries = 0;
    return 'D';
  }
  if (t == 'Z' && seq == e.n) return end_of_file(e);
  return kAbort;
}

struct ReceiveState {
  char letter;
  char (*run)(Engine&);
};

constexpr ReceiveState kReceiveStates[] = {
    {'R', receive_init},
    {'F', receive_file_header},
    {'D', receive_data},
};

char receive_step(Engine& e, char state) {
  for (const ReceiveState& s : kReceiveStates)
    if (s.letter == state) return s.run(e);
  return kAbort;
}

}  // namespace

char run_receiver(Engine& e) { return run_states(e, 'R', receive_step); }

}  // namespace orn::kermit
