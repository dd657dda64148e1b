// The receiver: R waits for the Send-Init, then F (a file header or the
// end of the batch) and D (attributes, then data until Z).  It sends only
// answers: an ACK for the packet expected, the same ACK again for a repeat
// of the one before (the peer lost it), a NAK with n at once when nothing
// good came.  On a link that loses nothing, where only the round trips
// slow it down, it offers sliding windows: data packets that come ahead of
// the one expected are ACKed and kept, the numbers before them NAKed once,
// and all are written in order.  On a line that may be noisy it does not:
// there C-Kermit's windowed sender keeps its long packets through errors
// and gives up, where one packet at a time lets it shorten them.  It does
// not stream: a streaming sender reads its input only now and then, so a
// cancel's E could miss it while the stream ran on into the terminal, and
// the E packets sent again for that would reach its shell once it had
// gone.  A windowed sender reads every ACK, and so the E.
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "platform/ascii.h"
#include "platform/file_status.h"
#include "platform/host_files.h"
#include "transfer/kermit/kermit_attributes.h"
#include "transfer/kermit/kermit_engine.h"
#include "transfer/kermit/kermit_names.h"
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

// Every check type is known here, so the sender's choice is the answer.
void ack_send_init(Engine& e, int seq) {
  uint8_t init[kInitLength];
  InitOffer offer{.qbin = qbin_answer(e.peer.qbin, e.parity),
                  .chkt = e.peer.chkt,
                  .streaming = false,
                  .text = e.text,
                  .window = e.reliable ? kMaxWindow : 1};
  size_t n = build_send_init(offer, init);
  int check = e.framing.check_type;
  e.framing.check_type = 1;
  send_ack(e, seq, init, n);
  e.framing.check_type = check;
}

// A packet that is neither expected nor a repeat: asked for again.
char unexpected(Engine& e, char state) {
  send_nak(e, e.n);
  return state;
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
  if (t != 'S') {
    send_nak(e, e.n);
    return 'R';
  }
  e.peer = parse_send_init(e.got.data, e.got.len);
  e.n = e.got.seq;
  e.framing.npad = e.peer.npad;
  e.framing.padc = e.peer.padc;
  e.framing.eol = e.peer.eol;
  e.coding.qctl = e.peer.qctl;
  e.coding.qbin = qbin_agreed(qbin_answer(e.peer.qbin, e.parity), e.peer.qbin);
  e.attributes = e.peer.attributes;
  e.window.size = e.reliable ? window_agreed(kMaxWindow, e.peer.window) : 1;
  ack_send_init(e, e.n);
  e.talking = true;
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
  ReceivedFile r = open_received(e.session, e.kermit_dir,
                                 local_case(std::string_view(reinterpret_cast<char*>(sent), n)));
  if (!r.file) return fail(e, r.error);
  e.file = r.file;
  e.path = r.path;
  e.renamed = r.renamed;
  e.total = -1;
  e.mtime = -1;
  e.cr_held = false;
  e.window.clear();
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
    if (!repeat_allowed(e)) return fail(e, "Too many retries");
    if (t == 'S')
      ack_send_init(e, seq);
    else
      send_ack(e, seq);
    e.retries = 0;
    return 'F';
  }
  return unexpected(e, 'F');
}

// The name the file is stored under, as the user reads it.
std::string stored_name(const Engine& e) { return e.path.substr(e.path.rfind('/') + 1); }

char write_failure(Engine& e) { return fail(e, write_failed(e.path, stored_name(e), errno)); }

bool write_out(Engine& e, const uint8_t* p, size_t n) {
  if (n && std::fwrite(p, 1, n, e.file) != n) return false;
  e.bytes += static_cast<uint32_t>(n);
  return true;
}

bool write_field(Engine& e, const uint8_t* field, size_t len) {
  uint8_t decoded[kRawBuffer + 1];
  size_t n = decode_data(e.coding, field, len, decoded, &e.cr_held);
  if (!write_out(e, decoded, n)) return false;
  ++e.packets;
  show_progress(e);
  advance(e);
  e.window_misses = 0;
  return true;
}

// The packet expected, then those kept ahead of it that now follow on
// (their ACKs went when they came).
char write_data(Engine& e) {
  int seq = e.n;
  if (!write_field(e, e.got.data, e.got.len)) return write_failure(e);
  send_ack(e, seq);
  while (e.window.holds(e.n)) {
    std::vector<uint8_t> field = e.window.take(e.n);
    if (!write_field(e, field.data(), field.size())) return write_failure(e);
  }
  return 'D';
}

// With a window, a whole window of packets may be damaged or sent again
// before the next new one gets through (they were on their way), so such
// misses are counted against the window's size, not as a packet's tries.
bool window_miss(Engine& e) {
  --e.retries;
  return ++e.window_misses <= 2 * (kRetryLimit + 1) * e.window.size;
}

// A data packet ahead of the one expected: ACKed and kept, and each number
// it shows missing NAKed.
char hold_data(Engine& e) {
  int seq = e.got.seq;
  if (!e.window.holds(seq)) {
    std::vector<int> missing;
    e.window.hold(e.n, seq, e.got.data, e.got.len, missing);
    for (int m : missing) send_nak(e, m);
    e.retries = 0;
    e.window_misses = 0;
  } else if (!window_miss(e)) {
    return fail(e, "Too many retries");
  }
  send_ack(e, seq);
  return 'D';
}

// A data packet the sender sends again because an ACK went missing.
char answer_repeat(Engine& e, int seq) {
  bool allowed = e.window.size > 1 ? window_miss(e) : repeat_allowed(e);
  if (!allowed) return fail(e, "Too many retries");
  // Empty: data in the ACK of a D packet would ask the sender to stop.
  send_ack(e, seq);
  e.retries = 0;
  return 'D';
}

// The attributes a sender announces ahead of the data: the length, as the
// panel's total, and the date the file keeps.  An empty ACK accepts it.
char take_attributes(Engine& e) {
  // The attributes travel as they are: C-Kermit sends its '#' (the date's
  // tag) unprefixed, so decoding them as data would eat the tags.
  long length = attribute_length(e.got.data, e.got.len);
  if (length >= 0) e.total = length;
  e.mtime = attribute_date(e.got.data, e.got.len);
  send_ack(e, e.n);
  advance(e);
  return 'D';
}

// A Z with 'D' in its data: the sender discarded the file.
char end_of_file(Engine& e) {
  bool discarded = e.got.len > 0 && e.got.data[0] == 'D';
  static const uint8_t kCr[] = {ascii::kCr};
  bool written = !e.cr_held || write_out(e, kCr, 1);
  e.cr_held = false;
  if (!written && !discarded) return write_failure(e);
  // Written data must reach the disk, and stay where it was stored, before
  // the file counts as received.
  std::string why;
  std::FILE* f = e.file;
  e.file = nullptr;
  if (f && !close_received(f, e.path, stored_name(e), why) && !discarded) return fail(e, why);
  if (!discarded && e.mtime >= 0) set_file_times(e.path, e.mtime);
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
    if (e.session.ended()) return 'D';
    if (e.window.size > 1 && !e.timed_out && !window_miss(e)) return fail(e, "Too many retries");
    return unexpected(e, 'D');
  }
  if (t == 'E') {
    echo_error(e);
    return kAbort;
  }
  int seq = e.got.seq;
  if (t == 'D') {
    switch (e.window.place(e.n, seq)) {
      case ReceiveWindow::Place::kNext:
        return write_data(e);
      case ReceiveWindow::Place::kAhead:
        return hold_data(e);
      case ReceiveWindow::Place::kBehind:
        return answer_repeat(e, seq);
      case ReceiveWindow::Place::kOutside:
        return unexpected(e, 'D');
    }
  }
  if (t == 'A' && seq == e.n) return take_attributes(e);
  if ((t == 'F' || t == 'A') && seq == previous(e.n)) return answer_repeat(e, seq);
  if (t == 'Z' && seq == e.n) return end_of_file(e);
  return unexpected(e, 'D');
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
