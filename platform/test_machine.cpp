/*
 * Scripted bytes, closings and keys sit in one list sorted by tick, and a virtual clock decides
 * when each is due. The program's own calls drive it: `poll` and `wait` flush what was sent, then
 * read the wired lines, hand over due events and deliver line interrupts. `wait` also jumps the
 * clock to the next event or the deadline, so no real time passes.
 */
#include "platform/test_machine.h"

#include <algorithm>

namespace orn {

TestMachine::TestMachine(int com_ports, int printers, bool mono) : printers_(printers) {
  for (int i = 0; i < com_ports && i < 2; ++i) {
    auto l = std::make_unique<ScriptedLine>();
    lines_[i] = l.get();
    attach_line(i, std::move(l));
  }
  if (mono) display_ = DisplayInfo{1, 7};
}

void TestMachine::line_in(const std::string& bytes, uint32_t at, int com) {
  Event e{at < now_ ? now_ : at, com, bytes, {}};
  // `upper_bound` puts the event behind those of the same tick, so equal ticks keep their scripted
  // order. With the clock at 1000, an `at` of 0 is stored as 1000.
  auto pos = std::upper_bound(events_.begin(), events_.end(), e.at,
                              [](uint32_t t, const Event& x) { return t < x.at; });
  events_.insert(pos, e);
}

void TestMachine::line_close(uint32_t at, int com) {
  Event e{at < now_ ? now_ : at, com, {}, {}, true};
  auto pos = std::upper_bound(events_.begin(), events_.end(), e.at,
                              [](uint32_t t, const Event& x) { return t < x.at; });
  events_.insert(pos, e);
}

bool TestMachine::set_line(int index, const std::string& spec, std::string& error) {
  line_specs[index & 1] = spec;
  if (!lines_[index & 1]) return false;
  bool fails = !unopenable.empty() && spec == unopenable;
  if (fails) error = "cannot open " + spec;
  lines_[index & 1]->closed = fails;
  return !fails;
}

bool TestMachine::reopen_line(int index, std::string& error) {
  ++reopen_tries;
  ScriptedLine* l = lines_[index & 1];
  if (!l || (!unopenable.empty() && line_specs[index & 1] == unopenable)) {
    error = "cannot open " + line_specs[index & 1];
    return false;
  }
  l->closed = false;
  ++reopens;
  return true;
}

void TestMachine::key_event(KeyEvent ev, uint32_t at) {
  Event e{at < now_ ? now_ : at, -1, {}, ev};
  auto pos = std::upper_bound(events_.begin(), events_.end(), e.at,
                              [](uint32_t t, const Event& x) { return t < x.at; });
  events_.insert(pos, e);
}

void TestMachine::key(KeyCode k, uint32_t at) {
  key_event(KeyEvent{static_cast<uint8_t>(k >> 8), k}, at);
}

void TestMachine::keys(const std::vector<KeyCode>& ks) {
  for (KeyCode k : ks) key(k);
}

bool TestMachine::wire_line(int com, std::unique_ptr<LineEndpoint> line) {
  replace_line(com, std::move(line));
  // The scripted line may be gone once replaced, so its pointer is dropped; clearing the ended
  // flag lets `pull_lines` read the new line.
  lines_[com & 1] = nullptr;
  line_ended_[com & 1] = false;
  return true;
}

bool TestMachine::pull_lines() {
  uint8_t buf[4096];
  bool any = false;
  for (int i = 0; i < 2; ++i) {
    if (!com_[i] || line_ended_[i]) continue;
    // Reading no more than the ring can hold leaves the rest waiting in the line.
    size_t room = std::min(line_room(i), sizeof buf);
    if (room == 0) continue;
    long got = com_[i]->line().read_some(buf, room);
    if (got < 0) {
      // An end is news once: the flag keeps later passes from reading the line and reporting it
      // again.
      line_ended_[i] = true;
      any = true;
    } else if (got > 0) {
      com_[i]->rx_push(buf, static_cast<size_t>(got));
      any = true;
    }
  }
  return any;
}

bool TestMachine::deliver_due() {
  bool any = pull_lines();
  while (!events_.empty() && events_.front().at <= now_) {
    Event e = events_.front();
    events_.pop_front();
    // Keys are sorted out first because their -1, masked with 1, would pick COM2.
    if (e.com < 0) {
      deliver_key(e.key);
    } else if (e.close) {
      if (lines_[e.com & 1]) lines_[e.com & 1]->closed = true;
    } else if (com_[e.com & 1]) {
      com_[e.com & 1]->rx_push(reinterpret_cast<const uint8_t*>(e.bytes.data()), e.bytes.size());
    }
    any = true;
  }
  size_t n = deliver_line_interrupts();
  return any || n > 0;
}

void TestMachine::poll() {
  flush_all_tx();
  deliver_due();
}

bool TestMachine::wait(uint32_t deadline) {
  ++waits;
  if (on_wait) on_wait();
  flush_all_tx();
  if (deliver_due()) return true;
  // Bytes held back for want of ring room count as "nothing new".
  if (events_.empty()) {
    if (deadline == kForever) {
      exhausted_ = true;
      return false;
    }
    if (deadline > now_) now_ = deadline;
    deliver_due();
    return true;
  }
  uint32_t next = events_.front().at;
  // `max` keeps a deadline already past from turning the clock back. From 1000, with an event at
  // 1072 and a deadline of 1036, the clock goes to 1036 and nothing is delivered; a second wait
  // until 1100 stops at 1072 and delivers it.
  now_ = std::max(now_, std::min(next, deadline));
  deliver_due();
  return true;
}

std::string TestMachine::line_out(int com) {
  flush_all_tx();
  return line(com).out;
}

std::string TestMachine::row_text(int row) const {
  std::string s;
  for (int c = 1; c <= kScreenCols; ++c) s += char_at(row, c);
  return s;
}

char TestMachine::char_at(int row, int col) const {
  // Rows and columns count from 1 and a cell is two bytes, character then attribute: with 80
  // columns, row 2 column 1 is at byte 160.
  return static_cast<char>(video_[((row - 1) * kScreenCols + col - 1) * 2]);
}

uint8_t TestMachine::attr_at(int row, int col) const {
  return video_[((row - 1) * kScreenCols + col - 1) * 2 + 1];
}

std::string TestMachine::getenv(const std::string& name) const {
  for (auto& [k, v] : env)
    if (k == name) return v;
  return {};
}

std::string TestMachine::dos_path(const std::string& name) const {
  std::string p = Platform::dos_path(name);
  if (dos_dir.empty() || p.empty() || p[0] == '/') return p;
  return dos_dir + "/" + p;
}

int TestMachine::run_command(const std::string& command) {
  // Only a terminal released here is taken back, so a caller that had released it beforehand still
  // finds it released.
  bool held = !terminal_released;
  if (held) release_terminal();
  commands.push_back({command, terminal_released});
  int result = on_command ? on_command(command) : -1;
  if (held) reclaim_terminal();
  return result;
}

void TestMachine::release_terminal() {
  if (terminal_released) return;
  terminal_released = true;
  ++terminal_releases;
}

void TestMachine::reclaim_terminal() {
  if (!terminal_released) return;
  terminal_released = false;
  ++terminal_reclaims;
}

}  // namespace orn
