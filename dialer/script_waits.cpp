// The waits of the script runner.  They block in the one timed wait; what
// arrives meanwhile is handed to the terminal, run by run, as the main loop
// would, and matched in the same run, so no byte escapes the match.
#include <cstring>

#include "core/context.h"
#include "dialer/script_runner.h"
#include "keyboard/send_key.h"
#include "platform/ascii.h"
#include "platform/key_codes.h"
#include "platform/ticks.h"
#include "serial/comm.h"
#include "serial/comm_wait.h"
#include "serial/rx_ring.h"
#include "terminal/terminal.h"
#include "ui/screen.h"

namespace orn {

namespace {

constexpr long kLongestSeconds = 1000000;

long clamp_seconds(long s) { return s < 0 ? 0 : s > kLongestSeconds ? kLongestSeconds : s; }

// A key that waits is taken; true when it was Esc.
bool take_key_is_esc(Context& ctx) { return kbd_get_key(ctx) == keys::kEsc; }

// Case-blind matching of the awaited text over the bytes as they come.
struct TextMatch {
  const std::string& text;
  size_t matched = 0;

  bool step(uint8_t b) {
    if (matched < text.size() && ascii_upper(static_cast<char>(b)) == ascii_upper(text[matched]))
      ++matched;
    else
      matched = 0;  // the breaking byte does not start a new match
    return matched == text.size();
  }
};

// Hands the terminal what waits in the ring, up to the byte that ends the
// match (the rest stays for whoever reads next); true once it has ended.
bool show_and_match(Context& ctx, TextMatch& m) {
  const uint8_t* run = nullptr;
  size_t n = comm_peek_run(ctx, &run, kRingSize);
  TextMatch ahead = m;
  size_t upto = 0;
  bool found = false;
  while (upto < n && !found) found = ahead.step(run[upto++]);
  size_t shown = term_feed(ctx, run, upto, TermFeed::kReader);
  comm_take_run(ctx, shown);
  for (size_t i = 0; i < shown; ++i)
    if (m.step(run[i])) return true;
  return false;
}

// Everything that waits in the ring, shown.
void show_waiting(Context& ctx) {
  const uint8_t* run = nullptr;
  size_t n = comm_peek_run(ctx, &run, kRingSize);
  comm_take_run(ctx, term_feed(ctx, run, n, TermFeed::kReader));
}

// The wait wakes for whichever comes first: the caller's deadline or that
// of a sequence the host left unfinished, which a timed-out wait gives up
// (true) so the wait goes on.
uint32_t earliest(const Context& ctx, uint32_t deadline) {
  uint32_t sequence = term_deadline(ctx);
  if (sequence != kForever && (deadline == kForever || deadline_passed(deadline, sequence)))
    return sequence;
  return deadline;
}

bool gave_up_sequence(Context& ctx, uint32_t deadline) {
  if (deadline_passed(ctx.plat.tick_count(), deadline)) return false;
  term_time_out(ctx);
  return true;
}

}  // namespace

uint32_t text_wait_ticks(long seconds) {
  return ticks_covering_seconds(static_cast<uint32_t>(clamp_seconds(seconds)));
}

bool wait_for_text(Context& ctx, const std::string& text, long seconds) {
  uint32_t deadline = comm_deadline(ctx, text_wait_ticks(seconds));
  TextMatch match{text};
  for (;;) {
    switch (comm_wait_event(ctx, earliest(ctx, deadline))) {
      case WaitResult::kByte:
        if (show_and_match(ctx, match)) return true;
        break;
      case WaitResult::kKey:
        if (take_key_is_esc(ctx)) return false;
        break;
      case WaitResult::kTimeout:
        if (gave_up_sequence(ctx, deadline)) break;
        return false;
      case WaitResult::kQuit:
        return false;
    }
  }
}

void send_script_string(Context& ctx, const std::string& text) {
  static constexpr KeyCode kPf[] = {keys::kF1, keys::kF2, keys::kF3, keys::kF4};
  for (int v : expand_carets(text)) {
    if (v >= kFunctionKey)
      send_key(ctx, kPf[v - kFunctionKey - 1]);
    else
      comm_send_byte(ctx, static_cast<uint16_t>(v));
  }
}

bool send_and_wait(Context& ctx, const std::string& send, long tries, const std::string& expect,
                   long seconds) {
  if (tries < 1) tries = 1;
  for (long i = 0; i < tries && !ctx.plat.quit_requested(); ++i) {
    send_script_string(ctx, send);
    comm_send_byte(ctx, '\r');
    if (wait_for_text(ctx, expect, seconds)) return true;
  }
  return false;
}

void quiet_sync(Context& ctx, long seconds) {
  uint32_t quiet = ticks_from_seconds(static_cast<uint32_t>(clamp_seconds(seconds)));
  uint32_t deadline = comm_deadline(ctx, quiet);
  bool watch_keys = true;
  for (;;) {
    switch (comm_wait_event(ctx, earliest(ctx, deadline), watch_keys)) {
      case WaitResult::kByte:
        show_waiting(ctx);
        deadline = comm_deadline(ctx, quiet);
        break;
      case WaitResult::kKey: {
        // Esc ends it (a host that never falls silent must not hold the
        // user forever); any other key is left for the session.
        KeyCode k = 0;
        if (ctx.plat.key_ready(k) && k == keys::kEsc) {
          kbd_get_key(ctx);
          return;
        }
        watch_keys = false;
        break;
      }
      case WaitResult::kTimeout:
        if (gave_up_sequence(ctx, deadline)) break;
        return;
      case WaitResult::kQuit:
        return;
    }
  }
}

}  // namespace orn
