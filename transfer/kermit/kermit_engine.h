// The Kermit engine's state for one transfer and its link operations:
// sending a packet, waiting for one, the error report.  The send and
// receive state machines (kermit_send.cpp, kermit_receive.cpp) run over
// these; all of it is set up again at each kermit_send or kermit_receive call.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "transfer/file_list.h"
#include "transfer/kermit/kermit_coding.h"
#include "transfer/kermit/kermit_init.h"
#include "transfer/kermit/kermit_packet.h"
#include "transfer/kermit/kermit_window.h"

namespace orn {
struct Context;
class TransferSession;
}  // namespace orn

namespace orn::kermit {

// A state machine's result after each state: 'C' complete, 'A' abort,
// or the next state's letter.
constexpr char kComplete = 'C', kAbort = 'A';
constexpr int kRetryLimit = 10;  // a packet goes out at most 11 times
// A new data field shrinks to no less than this after errors.
constexpr size_t kSmallestField = 40;
// The file bytes the sender holds: more than the longest field can take,
// so a field never runs out of input before the file does.
constexpr size_t kSourceBuffer = 2 * kMaxSend;

struct Engine {
  explicit Engine(TransferSession& s);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  TransferSession& session;  // the one way bytes come in; Esc, Ctrl-X and a close end it
  Context& ctx;
  bool text = false;
  bool parity = false;      // the line has parity: 7-bit bytes, checks on 7 bits
  bool reliable = false;    // the link loses nothing: streaming may be offered
  bool streaming = false;   // both sides offered it: data goes unacknowledged
  bool attributes = false;  // both sides take A packets
  ReceiveWindow window;     // data packets received ahead of the one expected
  int window_misses = 0;    // damaged and repeated packets since the last new one
  bool timed_out = false;   // the last receive_packet found nothing, not a bad packet
  int n = 0;                // sequence number
  int retries = 0;
  int old_retries = 0;  // the previous state's, for answering repeats
  PeerParams peer;
  Framing framing;          // how packets go out (and the check in use)
  Coding coding;            // data sent; received data uses '#' and the same 8th-bit prefix
  size_t limit = 0;         // the longest data field now: shrinks after errors, grows back
  int clean = 0;            // data packets in a row that went through at the first try
  bool cr_held = false;     // text received: a CR that may end a line
  long mtime = -1;          // the date the sender's attributes gave
  bool failed = false;      // the failure was told (message, E packet, session)
  bool discard = false;     // the receiver refused the file or asked to stop it
  bool stop_batch = false;  // ... and the rest of the batch
  std::FILE* file = nullptr;
  std::string path;
  std::string kermit_dir;
  FileList list;
  long packets = 0;
  uint32_t bytes = 0;
  long total = -1;        // the file's length when known, for the panel
  bool renamed = false;   // the file being received took another name
  bool quitting = false;  // a send could not go out: the program must end
  bool spoken = false;    // a packet went out: the peer's answer is due

  Packet got;  // the last packet received (its data in `raw`)
  uint8_t raw[kRawBuffer];
  size_t raw_len = 0;    // a packet being read: its bytes so far
  bool talking = false;  // the Send-Init was answered: only packets come now
  bool in_packet = false, overflow = false;
  uint8_t out[kSendBuffer];
  uint8_t field[kMaxSend];
  size_t field_len = 0;
  uint8_t in[4096];  // bytes taken from the line, not yet scanned
  size_t in_pos = 0, in_len = 0;
  // The sender's file bytes: src[0..src_len), of which the field being
  // sent took `field_took`; they leave only when it is acknowledged.
  uint8_t src[kSourceBuffer];
  size_t src_len = 0, field_took = 0;
  bool file_end = false;
};

// Sends one packet with the framing and check in use.
void send_packet(Engine& e, char type, int seq, const uint8_t* data, size_t len);
void send_ack(Engine& e, int seq, const uint8_t* data = nullptr, size_t len = 0);
void send_nak(Engine& e, int seq);
// Waits up to the peer's TIME (or `ticks`) for a packet with a good
// check; its type (`e.got` holds it), or 0 for a time-out, a bad packet
// or the session's end (a cancel, a closed line, the program's end:
// session.ended()).  With `ticks` 0 it only scans what has arrived; a
// packet not yet whole is kept for the next call.
char receive_packet(Engine& e);
char receive_packet(Engine& e, uint32_t ticks);
// Drops what the peer sends until the end of its next packet or until the
// line has been quiet for `quiet` ticks, at most the peer's TIME.  The
// peer is then reading.
void await_peer_packet(Engine& e, uint32_t quiet);
// Sends `text` to the peer in an E packet.
void send_error_packet(Engine& e, const std::string& text);
// Shows `text` in the message field and sends it to the peer in an E packet.
void kermit_error(Engine& e, const std::string& text);
// The transfer fails for `why`: shown, sent in an E packet so the peer
// stops, and the session told (the file at hand is lost).  Returns kAbort.
char fail(Engine& e, const std::string& why);
// An E packet from the peer: its text shown and sent back.
void echo_error(Engine& e);
// Shows the file's name and zero counts.
void show_new_file(Engine& e, const std::string& name);
// Shows the counts after a good packet, clearing an old message.
void show_progress(Engine& e);
// The end of a good file: the session told, the message field cleared or
// showing the name it was stored under.
void file_done(Engine& e);
// False when the file's last writes failed.
bool close_file(Engine& e);

// Fills `field` with the next data field from the open file, at most
// `e.limit` long; the bytes it took stay held until acknowledged.
enum class Fill { kData, kEnd, kError };
Fill fill_field(Engine& e);
// The field was acknowledged: its bytes leave the buffer.
void field_acknowledged(Engine& e);
// The state machines' loop: runs `step` until it completes or aborts,
// looking for a cancel or a closed line after each state.
char run_states(Engine& e, char state, char (*step)(Engine&, char));

char run_sender(Engine& e, const char* pattern);
char run_receiver(Engine& e);
// After the E that stopped the peer: its stream dropped but for the text
// after its last packet, each packet it sends again answered with `text`.
void drain_peer(Engine& e, const std::string& text);

}  // namespace orn::kermit
