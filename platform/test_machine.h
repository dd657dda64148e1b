// An in-memory PC for tests: scripted line input at chosen virtual times,
// recorded output and register writes, injected keys, a virtual clock that
// jumps forward while the program waits, and the video page to read.
//
//   TestMachine m;                  // COM1 wired to a ScriptedLine
//   m.line_in("hello\r\n");          // arrives now
//   m.line_in("\x1b[3", 0); m.line_in("A", 4 * 18);  // with a gap
//   m.key(keys::kAltX);
//   ... run the program ...
//   m.line_out()                     // what the program sent
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/pc_machine.h"

namespace orn {

struct ModemChange {
  bool dtr, rts;
};

// COM line of the test machine: records what the program does to it.
class ScriptedLine : public LineEndpoint {
 public:
  long read_some(uint8_t*, size_t) override { return 0; }
  bool write_all(const uint8_t* buf, size_t n) override {
    out.append(reinterpret_cast<const char*>(buf), n);
    return true;
  }
  std::string set_format(const LineFormat& f) override {
    if (f.bits_per_second > max_bps) return "Invalid argument";
    formats.push_back(f);
    return {};
  }
  void set_modem(bool dtr, bool rts) override {
    if (hangup_closes && !modem.empty() && modem.back().dtr && !dtr) closed = true;
    modem.push_back({dtr, rts});
  }
  void set_break(bool on) override { breaks.push_back(on); }
  bool cts() const override { return cts_line; }
  bool dcd() const override { return dcd_line && !closed; }
  void keep_dtr_on_close(bool keep) override { kept_dtr = keep; }
  bool holds_input() const override { return holds; }
  bool ended() const override { return closed; }
  bool outlives_program() const override { return outlives; }
  void set_terminal_type(TerminalTypeQuery q) override { terminal_type = q; }

  std::string out;
  std::vector<LineFormat> formats;
  std::vector<ModemChange> modem;
  std::vector<bool> breaks;
  long max_bps = 4000000;  // faster is refused, as a driver refuses
  bool cts_line = true;
  bool dcd_line = true;
  bool kept_dtr = false;
  bool closed = false;   // the far end has gone (line_close)
  bool holds = false;    // a pty or socket: the far end waits while unread
  bool outlives = true;  // a device: the far end goes on after ORN
  // A hang-up (DTR falling) closes the line, as on a program or a socket.
  bool hangup_closes = false;
  TerminalTypeQuery terminal_type;  // where the line would ask for the type
};

class TestMachine : public PcMachine {
 public:
  explicit TestMachine(int com_ports = 1, int printers = 0, bool mono = false);

  // A line that takes nothing of what is queued for it, as the tests set.
  bool stalled[2] = {false, false};
  bool line_stalled(int index) override { return stalled[index & 1]; }

  // --- script
  // Bytes that arrive on COM1 (or COM2) at virtual tick `at` (default: now).
  void line_in(const std::string& bytes, uint32_t at = 0, int com = 0);
  // The line closes at tick `at`, after the bytes that arrive before it.
  void line_close(uint32_t at = 0, int com = 0);
  // A key press delivered at tick `at`; the scan code is the KeyCode's high
  // byte unless given.
  void key(KeyCode k, uint32_t at = 0);
  void key_event(KeyEvent ev, uint32_t at = 0);
  void keys(const std::vector<KeyCode>& ks);
  // The script goes on after the program stopped at its end (a test that
  // runs the main loop again with more input).
  void go_on() { exhausted_ = false; }

  // --- inspection
  ScriptedLine& line(int com = 0) { return *lines_[com & 1]; }
  std::string line_out(int com = 0);
  void clear_out(int com = 0) { line(com).out.clear(); }
  // Screen row 1..25 as text (character bytes, CP437 kept as bytes).
  std::string row_text(int row) const;
  uint8_t attr_at(int row, int col) const;
  char char_at(int row, int col) const;
  std::string printed;
  int beeps = 0;

  // --- Platform
  uint32_t tick_count() override { return now_; }
  // The time of day on the virtual clock, counting how often it is read.
  uint32_t local_millis() override {
    ++millis_reads;
    return Platform::local_millis();
  }
  int millis_reads = 0;
  bool wait(uint32_t deadline) override;
  void poll() override;
  bool quit_requested() const override { return exhausted_; }
  int printer_count() const override { return printers_; }
  void beep() override { ++beeps; }
  void printer_write(const uint8_t* d, size_t n) override {
    printed.append(reinterpret_cast<const char*>(d), n);
  }
  bool printer_ready() override { return printer_is_ready; }
  std::string getenv(const std::string& name) const override;
  // The folder the program is taken to run from ("" for none).
  std::string program_folder;
  std::string program_dir() const override { return program_folder; }
  // Relative DOS names are taken in `dos_dir` when it is set (the machine's
  // current directory), so a test keeps its files in a directory of its own.
  std::string dos_path(const std::string& name) const override;
  std::string dos_dir;
  // Records the command and whether the terminal was given back for it,
  // then runs `on_command` (which may script line bytes or draw on the
  // page, as a program would) for its result; -1 without one.
  int run_command(const std::string& command) override;
  void release_terminal() override;
  void reclaim_terminal() override;
  struct CommandRun {
    std::string command;
    bool terminal_released;
  };
  std::vector<CommandRun> commands;
  std::function<int(const std::string&)> on_command;
  bool terminal_released = false;
  int terminal_releases = 0, terminal_reclaims = 0;
  // Another line on COM1 (or COM2), read as the ring has room (a replay);
  // line(com) is no longer there to inspect.
  bool wire_line(int com, std::unique_ptr<LineEndpoint> line) override;
  // Records the SPEC; the scripted line stays, closed when the SPEC is
  // `unopenable`.
  bool set_line(int index, const std::string& spec, std::string& error) override;
  bool reopen_line(int index, std::string& error) override;
  std::string line_spec(int index) const override { return line_specs[index & 1]; }
  std::string line_specs[2];
  std::string unopenable;
  int reopens = 0;
  int reopen_tries = 0;  // those that failed too
  // The line is a device that comes back after it went away.
  bool comes_back[2] = {false, false};
  bool line_comes_back(int index) const override { return comes_back[index & 1]; }

  void advance(uint32_t ticks) { now_ += ticks; }
  std::vector<std::pair<std::string, std::string>> env;
  bool printer_is_ready = true;
  // How many times wait() was entered (the program never spins).
  long waits = 0;
  // Called at the start of every wait (to look at the screen mid-way).
  std::function<void()> on_wait;

 private:
  struct Event {
    uint32_t at;
    int com;  // -1: key
    std::string bytes;
    KeyEvent key;
    bool close = false;
  };
  bool deliver_due();
  // Reads the wired lines as far as the ring has room; true when bytes came
  // or a line ended.
  bool pull_lines();
  uint32_t now_ = 1000;
  int printers_;
  bool exhausted_ = false;
  std::deque<Event> events_;
  ScriptedLine* lines_[2]{};
  bool line_ended_[2] = {false, false};
};

}  // namespace orn
