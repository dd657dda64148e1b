// A terminal on the test machine: bytes are handed to it as the main loop
// hands it a run (feed), or go in through the line, the UART and the
// receive ring and are drained the way the main loop does (feed_line).
// Replies come back through the line.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "core/context.h"
#include "platform/test_machine.h"
#include "platform/ticks.h"
#include "serial/comm.h"
#include "serial/serial_state.h"
#include "terminal/screen.h"
#include "terminal/terminal.h"
#include "ui/screen.h"

namespace orn::test {

struct Term {
  // On the heap: the context with its window table is too big for a
  // test's stack frame.
  std::unique_ptr<TestMachine> machine;
  std::unique_ptr<Context> context;
  TestMachine& m;
  Context& ctx;

  explicit Term(int printers = 0, bool mono = false)
      : machine(std::make_unique<TestMachine>(1, printers, mono)),
        context(std::make_unique<Context>(*machine)),
        m(*machine),
        ctx(*context) {
    ctx.allocate_buffers();
    detect_display(ctx);
    term_init(ctx);
    ctx.printer_count = static_cast<uint16_t>(m.printer_count());
    comm_switch_port(ctx, kCom1Base);
    set_cursor(ctx, 1, 1);
  }

  // Bytes handed to the terminal now, all of them (a feed stopped for the
  // main loop goes on with the rest).
  void feed(const std::string& bytes) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t done = 0; done < bytes.size();)
      done += term_feed(ctx, p + done, bytes.size() - done);
  }

  // Bytes handed over `ticks` after the last ones: what a pause gives up
  // is given up first, as the main loop's timed wait does.
  void feed_after(uint32_t ticks, const std::string& bytes) {
    m.advance(ticks);
    uint32_t d = term_deadline(ctx);
    if (d != kForever && deadline_passed(m.tick_count(), d)) term_time_out(ctx);
    feed(bytes);
  }

  // Bytes arriving on the line at virtual tick `at` (0: now), then drained.
  void feed_line(const std::string& bytes, uint32_t at = 0) {
    m.line_in(bytes, at);
    drain();
  }

  // The main loop's part: a run from the ring at a time; the wait wakes
  // for a pending sequence's deadline.
  void drain() {
    for (;;) {
      m.poll();
      uint32_t d = term_deadline(ctx);
      if (ctx.serial.ring.empty() && d != kForever && deadline_passed(m.tick_count(), d))
        term_time_out(ctx);
      if (ctx.serial.ring.count() > 0) {
        const uint8_t* run = nullptr;
        size_t n = comm_peek_run(ctx, &run, kRingSize);
        comm_take_run(ctx, term_feed(ctx, run, n));
        continue;
      }
      if (!m.wait(term_deadline(ctx))) return;
    }
  }

  // Terminal line 1..24 without trailing spaces.
  std::string line(int l) const {
    std::string s = m.row_text(l + 1);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  uint8_t attr(int l, int c) const { return m.attr_at(l + 1, c); }
  char at(int l, int c) const { return m.char_at(l + 1, c); }
  std::pair<int, int> cursor() {
    int l, c;
    get_cursor(ctx, l, c);
    return {l, c};
  }
  std::string replies() {
    std::string s = m.line_out();
    m.clear_out();
    return s;
  }
  // Fills every terminal line with its own letter: line 1 "A...", 2 "B..."
  void fill_lines() {
    for (int l = 1; l <= 24; ++l)
      for (int c = 1; c <= 80; ++c) *cell_at(ctx, l, c) = static_cast<uint8_t>('A' + l - 1);
  }
  // The first letter of each line 1..24, to show scrolls at a glance.
  std::string column1() const {
    std::string s;
    for (int l = 1; l <= 24; ++l) s += at(l, 1);
    return s;
  }
};

inline std::string rep(char c, int n) { return std::string(static_cast<size_t>(n), c); }

}  // namespace orn::test
