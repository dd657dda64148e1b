// A session with a scripted Hayes modem on COM1: it echoes each command
// line, answers ATQ0V0 with "0", and answers each dial with the next
// planned result (or silence), one byte a tick, as a slow modem splits
// what it sends across reads.  Keys can be typed when a text first shows
// on the screen, and every screen the program waited on is kept.
#pragma once

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "core/context.h"
#include "platform/key_codes.h"
#include "tests/support/fixture.h"

namespace orn::test {

struct ModemSession : Session {
  struct Reaction {
    std::string text;
    KeyCode key;
    bool done = false;
  };

  bool answers = true;                // replies "0" to ATQ0V0
  uint32_t answer_delay = 2 * 18;     // ticks from the dial to its result
  std::deque<std::string> results;    // one per dial; "" is silence
  std::vector<std::string> commands;  // every CR-ended line sent
  std::vector<uint32_t> dial_times;
  std::vector<Reaction> reactions;
  std::set<std::string> rows_seen;  // rows 2-24 of every screen waited on

  ModemSession() {
    open_line();
    ctx.settings.dial_wait = 30;
    machine.on_wait = [this] { step(); };
  }

  void set_numbers(std::vector<std::string> numbers) {
    for (int i = 0; i < 10; ++i) {
      std::string n = i < static_cast<int>(numbers.size()) ? numbers[i] : "";
      std::snprintf(ctx.settings.phone_numbers[i], 41, "%s", n.c_str());
    }
  }
  // Types `key` when `text` first shows on the screen.
  void when(const std::string& text, KeyCode key) { reactions.push_back({text, key}); }
  bool seen(const std::string& text) const {
    for (const auto& r : rows_seen)
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> dials() const {
    std::vector<std::string> d;
    for (const auto& c : commands)
      if (c.rfind("ATD", 0) == 0) d.push_back(c);
    return d;
  }
  int count(const std::string& command) const {
    int n = 0;
    for (const auto& c : commands) n += c == command;
    return n;
  }

 private:
  size_t taken_ = 0;
  std::string partial_;

  void step() {
    std::string out = machine.line_out();
    for (; taken_ < out.size(); ++taken_) {
      char c = out[taken_];
      if (c != '\r') {
        partial_ += c;
        continue;
      }
      handle(partial_);
      partial_.clear();
    }
    for (int r = 2; r <= 24; ++r) rows_seen.insert(machine.row_text(r));
    for (auto& re : reactions) {
      if (re.done || !seen_now(re.text)) continue;
      re.done = true;
      machine.key(re.key, machine.tick_count() + 1);
    }
  }
  bool seen_now(const std::string& text) const {
    for (int r = 1; r <= 25; ++r)
      if (machine.row_text(r).find(text) != std::string::npos) return true;
    return false;
  }
  void handle(const std::string& cmd) {
    commands.push_back(cmd);
    uint32_t now = machine.tick_count();
    machine.line_in(cmd + "\r", now + 1);
    if (cmd == "ATQ0V0" && answers) machine.line_in("0\r", now + 2);
    if (cmd.rfind("ATD", 0) != 0) return;
    dial_times.push_back(now);
    std::string r;
    if (!results.empty()) {
      r = results.front();
      results.pop_front();
    }
    for (size_t i = 0; i < r.size(); ++i)
      machine.line_in(r.substr(i, 1), now + answer_delay + static_cast<uint32_t>(i));
  }
};

}  // namespace orn::test
