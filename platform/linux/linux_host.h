// The PC on Linux: the text page drawn in the user's terminal, keys decoded
// from what it sends, the tick clock from CLOCK_MONOTONIC, the COM ports
// wired to devices, TCP connections or programs on pseudo-terminals, the
// printer as a file or a pipe, and the DOS services on the host's files.
//
// All input enters in wait() and poll(): one poll() over the terminal, the
// lines whose receive ring has room, the signal pipe, the Esc timer and the
// caller's deadline.  Line bytes become receive interrupts, keys keyboard
// interrupts, through the vectors the program installed.  The page is drawn
// in frames: at most about 60 a second while data floods, and always before
// wait() blocks; after a burst of resizes, whole, once the burst has settled.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/fd_io.h"
#include "platform/linux/host_terminal.h"
#include "platform/linux/key_decoder.h"
#include "platform/linux/printer_stream.h"
#include "platform/linux/renderer.h"
#include "platform/pc_machine.h"

namespace orn {

struct HostOptions {
  std::string com1;  // line SPEC; empty: exec: the user's shell
  std::string com2;  // empty: no COM2
  // Ports whose line the command line chose: a configuration's LINE=
  // does not replace it.
  bool fixed[2] = {false, false};
  std::string printer;    // a file to append to, or |command; empty: none
  bool mono = false;      // report a monochrome adapter (MDA, mode 7)
  bool headless = false;  // no terminal at all (tests, benchmarks)
  bool no_lines = false;  // no COM ports (a replay shown on the terminal)
  bool utf8 = false;      // lines' programs start in a UTF-8 locale
};

class LinuxHost : public PcMachine {
 public:
  ~LinuxHost() override;

  uint32_t tick_count() override;
  int local_minutes() override;
  uint32_t local_millis() override;
  bool wait(uint32_t deadline) override;
  void poll() override;
  bool quit_requested() const override;
  void present() override;
  int printer_count() const override { return printer_spec_.empty() ? 0 : 1; }
  void beep() override;
  void printer_write(const uint8_t* data, size_t n) override;
  bool printer_ready() override { return printer_.ready(); }
  long take_line_dropped(int index) override;
  bool line_stalled(int index) override;
  int run_command(const std::string& command) override;
  void release_terminal() override;
  void reclaim_terminal() override;
  void shutdown_display() override;
  std::string program_dir() const override;
  void keep_line_on_exit(bool keep) override;
  bool set_line(int index, const std::string& spec, std::string& error) override;
  bool wire_line(int index, std::unique_ptr<LineEndpoint> line) override;
  bool reopen_line(int index, std::string& error) override;
  void set_line_utf8(bool on) override { line_options_.utf8 = on; }
  bool line_comes_back(int index) const override;
  std::string line_spec(int index) const override { return specs_[index & 1]; }

  // Asks the program to end, as a signal would (tests).

 private:
  friend std::unique_ptr<LinuxHost> make_linux_host(const HostOptions&, std::string&);
  explicit LinuxHost(const HostOptions& opt);
  bool start(const HostOptions& opt, std::string& error);

  // One round: waits up to `timeout_ms` (0: not at all) for input, then
  // takes what is ready.  True when a byte or key was delivered.
  bool pump(int timeout_ms);
  // A line whose backlog was above its mark (`above`) has worked it off.
  bool backlog_worked_off(const bool above[2]);
  bool read_lines(const bool ready[2]);
  bool read_keys();
  bool deliver_keys();
  bool keys_waiting() const;
  void draw();
  // A resize signal: the outer screen is unknown until the burst settles.
  void resized();
  // Reads the terminal's size: too small, it is told so.
  void apply_size();
  void stop_for_shell();
  WriteQueue* write_queue(int index);
  bool flush_lines();
  void drain_lines(int grace_ms);
  void continued();
  int ms_until(uint32_t deadline);
  // Waits for a program the host runs; its wait status.
  int wait_child(pid_t pid);

  bool headless_;
  bool quit_ = false;
  linuxhost::HostTerminal tty_;
  int child_fd_ = -1;      // the process descriptor of a program being waited for
  bool released_ = false;  // release_terminal() gave an active terminal back
  linuxhost::KeyDecoder decoder_;
  std::vector<linuxhost::DecodedKey> keys_;  // decoded, not yet delivered
  size_t key_head_ = 0;
  linuxhost::Renderer renderer_;
  std::string frame_;
  bool fits_ = true;  // the terminal is at least 80x25
  int64_t last_frame_ms_ = 0;
  int64_t esc_deadline_ms_ = -1;
  int64_t settle_at_ms_ = -1;  // when a burst of resizes is drawn; -1: none
  bool line_ended_[2] = {false, false};
  bool closed_told_[2] = {false, false};
  bool stall_told_[2] = {false, false};
  int64_t clock_origin_ns_ = 0;
  uint32_t tick_origin_ = 0;
  bool fixed_[2] = {false, false};
  std::string specs_[2];      // what each port is wired to now
  LineOptions line_options_;  // what lines are opened with
  std::string printer_spec_;
  linuxhost::PrinterStream printer_;
  long dropped_[2] = {0, 0};  // line bytes a stall dropped, not yet reported
};

// Opens the lines and takes over the terminal; null with a one-line
// `error` when a line cannot be opened or there is no terminal.
std::unique_ptr<LinuxHost> make_linux_host(const HostOptions& opt, std::string& error);

}  // namespace orn
