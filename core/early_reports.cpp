// The cursor is followed only as far as a request at connect needs it:
// text, CR, LF, BS, HT, the absolute and relative moves and a full reset.
// A request with a control inside is left to the terminal.
#include "core/early_reports.h"

#include "core/context.h"
#include "platform/ascii.h"
#include "serial/comm.h"
#include "terminal/reports.h"

namespace orn {

namespace {

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// A parameter below 1 counts as 1, so CSI 0 A still moves up one line.
int at_least_1(const VtParams& p, int i) { return p.get(i) < 1 ? 1 : p.get(i); }

}  // namespace

// Applies what the parser makes of one byte to the cursor kept in EarlyReports. `at` is that
// byte's offset in the ring, so a sink serves a single feed.
class EarlySink final : public VtSink {
 public:
  EarlySink(EarlyReports& e, size_t at) : e_(e), at_(at) {}

  size_t print(const uint8_t*, size_t n) override {
    for (size_t i = 0; i < n; ++i) {
      if (e_.pending_wrap) {
        e_.line = clamp(e_.line + 1, 1, 24);
        e_.column = 1;
        e_.pending_wrap = false;
      }
      if (e_.column == 80)
        e_.pending_wrap = true;
      else
        ++e_.column;
    }
    return n;
  }

  void control(uint8_t c) override {
    // Remembered until the next sequence starts, so that answer() leaves this request in the ring.
    if (e_.parser_.pending()) e_.control_inside_ = true;
    if (c == ascii::kCr) e_.column = 1;
    if (c == ascii::kLf || c == ascii::kVt || c == ascii::kFf) e_.line = clamp(e_.line + 1, 1, 24);
    if (c == ascii::kBs && e_.column > 1) --e_.column;
    // Tab stops are every 8 columns: from 1 or 8 the cursor goes to 9, from 9 to 17, and from 80
    // the computed 81 is held at 80.
    if (c == ascii::kHt) e_.column = clamp((e_.column + 7) / 8 * 8 + 1, 1, 80);
    if (c == ascii::kCr || c == ascii::kLf || c == ascii::kBs) e_.pending_wrap = false;
  }

  void esc_dispatch(const VtSequence& s) override {
    if (s.final == 'c' && !s.intermediate_count) e_.line = e_.column = 1;
  }

  void csi_dispatch(const VtSequence& s) override {
    const VtParams& p = s.params;
    if (s.ignored || s.intermediate_count) return;
    if (s.marker == '>' && s.final == 'c') return answer([&] { report_secondary_da(e_.ctx_); });
    if (s.marker) return;
    e_.pending_wrap = false;
    switch (s.final) {
      case 'c':
        if (p.get(0) == 0) answer([&] { report_primary_da(e_.ctx_); });
        return;
      case 'n':
        if (p.get(0) == 5) answer([&] { report_status(e_.ctx_, 5); });
        // Reports the position followed here, since the bytes before the request are not on the
        // screen yet.
        if (p.get(0) == 6) answer([&] { report_cursor_position(e_.ctx_, e_.line, e_.column); });
        return;
      case 'H':
      case 'f':
        e_.line = clamp(at_least_1(p, 0), 1, 24);
        e_.column = clamp(at_least_1(p, 1), 1, 80);
        return;
      case 'A':
        e_.line = clamp(e_.line - at_least_1(p, 0), 1, 24);
        return;
      case 'B':
        e_.line = clamp(e_.line + at_least_1(p, 0), 1, 24);
        return;
      case 'C':
        e_.column = clamp(e_.column + at_least_1(p, 0), 1, 80);
        return;
      case 'D':
        e_.column = clamp(e_.column - at_least_1(p, 0), 1, 80);
        return;
    }
  }

  void vt52_dispatch(uint8_t, uint8_t, uint8_t) override {}

 private:
  template <typename Reply>
  void answer(Reply reply) {
    if (e_.control_inside_) return;
    reply();
    // The span includes the final byte: CSI 6 n starting at offset 10 ends at 13, which gives a
    // length of 4.
    e_.answered_.push_back({e_.sequence_start_, at_ + 1 - e_.sequence_start_});
  }

  EarlyReports& e_;
  size_t at_;
};

void EarlyReports::look() {
  const uint8_t* run = nullptr;
  while (size_t n = comm_peek_from(ctx_, scanned_, &run, 4096)) {
    for (size_t i = 0; i < n; ++i, ++scanned_) {
      // A byte at a time: where each request starts and ends is kept.
      if (!parser_.pending()) {
        // With nothing pending, this byte may open a new sequence, so its offset is noted before
        // the parser sees it.
        sequence_start_ = scanned_;
        control_inside_ = false;
      }
      EarlySink sink(*this, scanned_);
      parser_.feed(run + i, 1, 0, sink);
    }
  }
}

void EarlyReports::finish() {
  look();
  // Erased from last to first, because offsets count from the front of the ring: with 4-byte
  // requests at 10 and 30, removing the first would shift the second to 26.
  for (auto it = answered_.rbegin(); it != answered_.rend(); ++it)
    comm_erase_from(ctx_, it->from, it->length);
  answered_.clear();
}

}  // namespace orn
