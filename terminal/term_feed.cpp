// The terminal's side of the parser: what each thing the parser reads
// does to the screen, the printer and the host.  Nothing here reads the
// line; whoever reads it hands the terminal the run it read.
#include "core/context.h"
#include "platform/ascii.h"
#include "platform/ticks.h"
#include "terminal/dispatch.h"
#include "terminal/line_stamp.h"
#include "terminal/parser.h"
#include "terminal/printer.h"
#include "terminal/screen.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "terminal/zmodem_detect.h"

namespace orn {

namespace {

// Runs before each feed and again after each sequence, because a sequence can change the settings
// in mid-run (VT52's ESC < sets the level) and the bytes behind it must be parsed under the new
// ones.
void sync_modes(Context& ctx) {
  VtParser& vt = ctx.parser.vt;
  bool utf8 = ctx.settings.utf8 != 0;
  vt.set_vt52(ctx.settings.terminal_level == 52);
  vt.set_c1(ctx.settings.dec_charset != 0 && !utf8);
  vt.set_utf8(utf8);
}

class TermSink final : public VtSink {
 public:
  TermSink(Context& ctx, TermFeed how, uint32_t now) : ctx_(ctx), how_(how), now_(now) {}

  size_t print(const uint8_t* run, size_t n) override {
    size_t header = 0;
    if (ctx_.parser.zmodem.armed) {
      bool started = false;
      header = zmodem_match(ctx_, run, n, now_, started);
      if (started) ctx_.parser.vt.halt();
      // When the whole run was taken as header bytes, nothing is drawn yet, so a due time stamp
      // stays due.
      if (started || header == n) return header;
    }
    stamp_due_line(ctx_);
    // put_text may stop early. In 80 columns with autowrap, 100 plain bytes from column 1 go as
    // 79, then 1 into column 80, then 20 on the next line.
    for (size_t done = header; done < n;) done += put_text(ctx_, run + done, n - done);
    return n;
  }

  void print_unicode(const uint32_t* chars, size_t n) override {
    if (ctx_.parser.zmodem.armed) zmodem_give_up(ctx_);
    stamp_due_line(ctx_);
    for (size_t done = 0; done < n;) done += put_unicode_run(ctx_, chars + done, n - done);
  }

  void control(uint8_t c) override {
    if (ctx_.parser.zmodem.armed) zmodem_give_up(ctx_);
    // The stamp must be written before the line feed moves the cursor off its line; the new line
    // is noted only after the move.
    if (c == ascii::kLf) stamp_due_line(ctx_, true);
    term_control(ctx_, c);
    if (c == ascii::kLf) stamp_line_begun(ctx_);
    // Comes after the give-up above, so a second CAN starts a fresh watch instead of ending the
    // one it arms.
    if (c == ascii::kCan && how_ == TermFeed::kSession) zmodem_arm(ctx_);
  }

  void esc_dispatch(const VtSequence& s) override {
    before();
    orn::esc_dispatch(ctx_, s);
    after();
  }

  void csi_dispatch(const VtSequence& s) override {
    before();
    orn::csi_dispatch(ctx_, s);
    after();
  }

  void vt52_dispatch(uint8_t command, uint8_t row, uint8_t column) override {
    before();
    orn::vt52_dispatch(ctx_, command, row, column);
    after();
  }

  void string_start(VtString) override { before(); }
  // A string's body is consumed: nothing of it reaches the screen.
  void string_end(VtString) override { after(); }
  void abandoned() override { after(); }

 private:
  // The printer flag is cleared here so that, by the time after() runs, it can only have been set
  // by this sequence.
  void before() {
    if (ctx_.parser.zmodem.armed) zmodem_give_up(ctx_);
    ctx_.parser.printer_switched = 0;
  }

  void after() {
    print_sequence_copy(ctx_);
    sync_modes(ctx_);
    // The configuration is read again before the next byte is shown.
    if (ctx_.parser.reread_wanted && how_ == TermFeed::kSession) ctx_.parser.vt.halt();
  }

  Context& ctx_;
  TermFeed how_;
  uint32_t now_;
};

}  // namespace

size_t term_feed(Context& ctx, const uint8_t* data, size_t n, TermFeed how) {
  uint32_t now = ctx.plat.tick_count();
  TermSink sink(ctx, how, now);
  sync_modes(ctx);
  return ctx.parser.vt.feed(data, n, now, sink);
}

uint32_t term_deadline(const Context& ctx) {
  uint32_t deadline = kForever;
  const VtParser& vt = ctx.parser.vt;
  if (vt.pending()) deadline = vt.deadline();
  uint32_t held;
  // Picks the earlier of the two: with a parser deadline of 500 and a held one of 300, the result
  // is 300. kForever is tested first because it is no real tick to compare with.
  if (zmodem_holding(ctx, held) && (deadline == kForever || deadline_passed(deadline, held)))
    deadline = held;
  return deadline;
}

void term_time_out(Context& ctx) {
  uint32_t now = ctx.plat.tick_count();
  VtParser& vt = ctx.parser.vt;
  // As a reader's sink it neither arms the ZMODEM watch nor halts the parser, which is not inside
  // a feed here.
  TermSink sink(ctx, TermFeed::kReader, now);
  if (vt.pending() && deadline_passed(now, vt.deadline())) vt.time_out(sink);
  uint32_t held;
  // Asked only now, since the parser's time-out calls back into the sink and may have changed the
  // watch.
  if (zmodem_holding(ctx, held) && deadline_passed(now, held)) zmodem_give_up(ctx);
}

}  // namespace orn
