// kermit_send and kermit_receive: one transfer per call, every value set
// up afresh.
#include <memory>

#include "core/context.h"
#include "platform/ascii.h"
#include "platform/ticks.h"
#include "serial/comm.h"
#include "serial/comm_wait.h"
#include "transfer/engines.h"
#include "transfer/kermit/kermit_engine.h"
#include "transfer/kermit/kermit_tail.h"
#include "transfer/panel.h"
#include "transfer/transfer_session.h"
#include "transfer/transfer_state.h"

namespace orn {

namespace kermit {

namespace {

// After a cancel: the E again for at most this many packets, and the
// line quiet for longer than a peer's usual retry before it is over.
constexpr int kCancelRepeats = 5;
constexpr uint32_t kCancelQuiet = 3 * 18, kCancelLimit = 15 * 18;
// A packet after this much quiet is one the peer sent again for want of an
// answer; packets right behind each other were on their way before the E
// (a window's), and a peer that read the E has gone, perhaps to its shell.
// A streaming peer sends nothing again but reads its input only between
// packets: one still streaming this long after the E has not read it.
constexpr uint32_t kResentAfter = 18;

// A cancel tells the peer in an E packet, so it stops at once instead of
// retrying, and drops what it still sends; a closed line or the program's
// end stops without a word on the line.  The E answers the peer's next
// packet: C-Kermit empties its input before it sends one, so an E that
// reaches it while it turns from our last packet to its own is lost, and
// it goes on sending until its retries run out.
char session_ended(Engine& e, int why) {
  if (why == xfer::kCancelled) {
    panel_message(e.ctx, e.ctx.transfer.kermit, e.packets, "Cancelled");
    if (e.spoken) await_peer_packet(e, 18);
    kermit_error(e, "Cancelled");
    drain_peer(e, "Cancelled");
  } else if (why == xfer::kLineClosed) {
    panel_message(e.ctx, e.ctx.transfer.kermit, e.packets, "Line Closed");
  }
  return kAbort;
}

}  // namespace

// A peer that missed the E sends its packet again after its own
// time-out: each whole packet it sends so gets the E again, at once.  A
// streaming sender still streaming a second after the E has not read it:
// it is told again.
void drain_peer(Engine& e, const std::string& text) {
  int again = 0;
  bool in_packet = false, gap = false, resent = false;
  uint32_t last = comm_deadline(e.ctx, 0), told = last;
  auto answer = [&](const uint8_t* d, size_t n) {
    uint32_t now = comm_deadline(e.ctx, 0);
    if (deadline_passed(now, deadline_after(last, kResentAfter))) gap = true;
    last = now;
    bool deaf = e.streaming && deadline_passed(now, deadline_after(told, kResentAfter));
    for (size_t i = 0; i < n; ++i) {
      uint8_t b = d[i] & 0x7F;
      if (b == kMark) {
        in_packet = true;
        resent = gap;
        gap = false;
      } else if (in_packet && (b == ascii::kCr || b == e.peer.eol)) {
        in_packet = false;
        if ((resent || deaf) && again++ < kCancelRepeats) {
          send_error_packet(e, text);
          told = now;
          deaf = false;
        }
      }
    }
  };
  e.session.drain(text_after_packets, kCancelQuiet, kCancelLimit, answer);
}

// No way out is silent: a run that stops for any other reason than the
// session's end says why and tells the peer.
char run_states(Engine& e, char state, char (*step)(Engine&, char)) {
  while (state != kComplete && state != kAbort) {
    if (e.retries > kRetryLimit) return fail(e, "Too many retries");
    ++e.retries;
    state = step(e, state);
    if (e.quitting) return kAbort;
    int why = e.session.ended();
    if (!why && state != kComplete && state != kAbort) why = e.session.check();
    if (why) return session_ended(e, why);
  }
  if (state == kAbort) return fail(e, "Transfer failed");
  return state;
}

}  // namespace kermit

namespace {

std::unique_ptr<kermit::Engine> make_engine(TransferSession& session, Coding coding) {
  Context& ctx = session.ctx;
  auto e = std::make_unique<kermit::Engine>(session);
  e->text = coding == Coding::kText;
  e->parity = ctx.settings.parity_code != 0;
  e->framing.mask = e->parity ? 0x7F : 0xFF;
  e->coding.text = e->text;
  e->reliable = comm_line_lossless(ctx);
  e->kermit_dir = ctx.plat.getenv("KERMIT_DIR");
  ctx.transfer.kermit = TransferMessage{};
  return e;
}

// A send walks `pattern`; a receive (`pattern` null) takes what comes.
TransferResult run(TransferSession& session, Coding coding, const char* pattern) {
  auto e = make_engine(session, coding);
  char end = pattern ? kermit::run_sender(*e, pattern) : kermit::run_receiver(*e);
  // A failure drains as a cancel does: the peer had the E with the reason.
  if (end != kermit::kComplete && e->failed && !session.ended())
    kermit::drain_peer(*e, session.note());
  // After the last packet the peer's shell may speak: its text, taken
  // with the packet, is the terminal's.
  if (end == kermit::kComplete) session.give_back(e->in + e->in_pos, e->in_len - e->in_pos);
  return completed_if(end == kermit::kComplete);
}

}  // namespace

TransferResult kermit_send(TransferSession& session, const char* pattern, Coding coding) {
  return run(session, coding, pattern ? pattern : "");
}

TransferResult kermit_receive(TransferSession& session, Coding coding) {
  return run(session, coding, nullptr);
}

void kermit_refuse(TransferSession& session, const std::string& why) {
  auto e = make_engine(session, Coding::kBinary);
  kermit::send_error_packet(*e, why);
  kermit::drain_peer(*e, why);
}

}  // namespace orn
