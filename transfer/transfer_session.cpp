#include "transfer/transfer_session.h"

#include <cstring>
#include <vector>

#include "core/context.h"
#include "platform/ascii.h"
#include "platform/key_codes.h"
#include "platform/ticks.h"
#include "serial/comm.h"
#include "serial/comm_wait.h"
#include "serial/line_state.h"
#include "serial/serial_state.h"
#include "transfer/peer_text.h"
#include "transfer/transfer_protocols.h"
#include "transfer/transfer_state.h"

namespace orn {

namespace {

// A closed line is looked for at least this often while a read waits.
constexpr uint32_t kLineCheckTicks = 4;

}  // namespace

TransferSession::TransferSession(Context& c, const TransferProtocol& p, bool send)
    : ctx(c), protocol(p), sending(send), bulk_(c) {
  if (send ? p.raw_send : p.raw_receive) raw_.emplace(ctx);
  if (p.eight_n_one) format_.emplace(ctx);
  had_carrier_ = comm_carrier(ctx);
}

TransferSession::~TransferSession() = default;

int TransferSession::end_with(int why) {
  if (!ended_) ended_ = why;
  return ended_;
}

int TransferSession::check() {
  if (ended_) return ended_;
  ctx.plat.poll();
  KeyCode k;
  while (ctx.plat.key_ready(k)) {
    uint8_t c = key_char(ctx.plat.take_key());
    if (c == ascii::kEsc || c == ascii::kCan) return end_with(xfer::kCancelled);
  }
  // What arrived before the close is read first.
  if (comm_line_closed(ctx)) return end_with(xfer::kLineClosed);
  if (had_carrier_ && !comm_carrier(ctx)) return end_with(xfer::kLineClosed);
  return 0;
}

int TransferSession::wait_caught_up(uint32_t ticks) {
  uint32_t deadline = comm_deadline(ctx, ticks);
  for (;;) {
    if (int e = check()) return e;
    if (comm_line_caught_up(ctx) || !ctx.serial.ring.empty()) return 0;
    if (comm_deadline_passed(ctx, deadline)) return xfer::kTimeout;
    uint32_t slice = comm_deadline(ctx, kLineCheckTicks);
    uint32_t until = deadline_passed(slice, deadline) ? deadline : slice;
    if (!comm_wait_caught_up(ctx, until) && ctx.plat.quit_requested()) return end_with(xfer::kQuit);
  }
}

int TransferSession::read(uint32_t ticks) {
  // A byte already waiting costs no look at the clock.
  if (!ended_ && !ctx.serial.ring.empty()) return comm_read_byte(ctx);
  uint32_t deadline = comm_deadline(ctx, ticks);
  for (;;) {
    if (ended_) return ended_;
    if (!ctx.serial.ring.empty()) return comm_read_byte(ctx);
    if (int e = check()) return e;
    if (comm_deadline_passed(ctx, deadline)) return xfer::kTimeout;
    uint32_t slice = comm_deadline(ctx, kLineCheckTicks);
    uint32_t until = deadline_passed(slice, deadline) ? deadline : slice;
    if (comm_wait_event(ctx, until, true) == WaitResult::kQuit) return end_with(xfer::kQuit);
  }
}

int TransferSession::peek(uint32_t ticks) {
  uint32_t deadline = comm_deadline(ctx, ticks);
  for (;;) {
    if (ended_) return ended_;
    const uint8_t* run = nullptr;
    if (comm_peek_run(ctx, &run, 1) == 1) return run[0];
    if (int e = check()) return e;
    if (comm_deadline_passed(ctx, deadline)) return xfer::kTimeout;
    uint32_t slice = comm_deadline(ctx, kLineCheckTicks);
    uint32_t until = deadline_passed(slice, deadline) ? deadline : slice;
    if (comm_wait_event(ctx, until, true) == WaitResult::kQuit) return end_with(xfer::kQuit);
  }
}

size_t TransferSession::take_waiting(uint8_t* out, size_t n) {
  size_t got = 0;
  const uint8_t* run = nullptr;
  while (got < n) {
    size_t k = comm_peek_run(ctx, &run, n - got);
    if (k == 0) break;
    std::memcpy(out + got, run, k);
    comm_take_run(ctx, k);
    got += k;
  }
  return got;
}

void TransferSession::drain(uint32_t quiet, uint32_t limit) { drain({}, quiet, limit, {}); }

namespace {

// The drain keeps this much of the newest bytes back from the tap until
// it knows which of them are the peer's text: more than the longest
// packet, so a packet's start is always among them.
constexpr size_t kTextWindow = 16 * 1024;

}  // namespace

void TransferSession::drain(const PeerTextStart& text_start, uint32_t quiet, uint32_t limit,
                            const PeerRun& on_run) {
  // The bytes pass the tap (a capture) here, each once: the protocol's as
  // they are dropped, the peer's text when the terminal takes it.
  const RxTaps taps = comm_take_taps(ctx);
  auto pass = [&](const uint8_t* d, size_t n) { taps.pass(d, n); };
  std::vector<uint8_t> recent;
  uint32_t end = comm_deadline(ctx, limit);
  bool went_quiet = false;
  for (;;) {
    const uint8_t* run = nullptr;
    while (size_t n = comm_peek_run(ctx, &run, kRingSize)) {
      recent.insert(recent.end(), run, run + n);
      if (on_run) on_run(run, n);
      comm_take_run(ctx, n);
    }
    if (recent.size() > 2 * kTextWindow) {
      size_t old = recent.size() - kTextWindow;
      pass(recent.data(), old);
      recent.erase(recent.begin(), recent.begin() + old);
    }
    uint32_t until = comm_deadline(ctx, quiet);
    bool last = deadline_passed(until, end);
    if (last) until = end;
    if (comm_wait_event(ctx, until, false) != WaitResult::kByte) {
      went_quiet = !last;
      break;
    }
  }
  size_t at = recent.size();
  if (went_quiet && text_start) {
    at = text_start(recent.data(), recent.size());
    if (at > recent.size() || !is_terminal_text(recent.data() + at, recent.size() - at))
      at = text_tail_start(recent.data(), recent.size());
  }
  pass(recent.data(), at);
  comm_restore_taps(ctx, taps);
  for (size_t i = at; i < recent.size(); ++i) comm_echo_local(ctx, recent[i]);
}

void TransferSession::give_back(const uint8_t* data, size_t n) {
  if (n == 0) return;
  // What the ring holds comes after them; it has not passed the tap yet.
  const RxTaps taps = comm_take_taps(ctx);
  std::vector<uint8_t> rest(data, data + n);
  const uint8_t* run = nullptr;
  while (size_t k = comm_peek_run(ctx, &run, kRingSize)) {
    rest.insert(rest.end(), run, run + k);
    comm_take_run(ctx, k);
  }
  comm_restore_taps(ctx, taps);
  for (uint8_t b : rest) comm_echo_local(ctx, b);
}

namespace {

// What the message field holds on one line.
constexpr size_t kNoteWidth = 32;

}  // namespace

// Every rename is told: the names while they fit, else how many and the
// last.
void TransferSession::renamed(const std::string& name) {
  renames_.push_back(name);
  std::string all = "Saved as " + renames_[0];
  for (size_t i = 1; i < renames_.size(); ++i) all += ", " + renames_[i];
  if (renames_.size() == 1 || all.size() <= kNoteWidth)
    note_ = all;
  else
    note_ = std::to_string(renames_.size()) + " renamed, last " + name;
}

void TransferSession::skipped(const std::string& reason) {
  ++lost_;
  note_ = reason;
}

void TransferSession::failed(const std::string& reason) {
  ++lost_;
  note_ = reason;
}

}  // namespace orn
