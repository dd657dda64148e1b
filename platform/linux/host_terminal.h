// The user's own terminal, on standard input and output: raw mode, the
// alternate screen, application keypad and (where offered) the kitty
// keyboard protocol, all given back on every way out.
//
// The signal handlers' state is the one program-wide record here: the quit
// and resize flags, a self-pipe that wakes poll(), and what a crash handler
// needs to restore the terminal with async-signal-safe calls only.
#pragma once

#include <string>

namespace orn::linuxhost {

constexpr int kCrashLocks = 4;

// Installs the handlers once: every signal whose default ends the program
// asks to quit, SIGWINCH notes a resize, SIGTSTP and SIGCONT ask to give
// the terminal back and to take it again, SIGPIPE is ignored, crash signals
// restore the terminal, remove the lock files and die with the same signal.
void install_signal_handlers();
bool quit_signalled();
// True once per SIGTSTP / SIGCONT.
bool take_stop();
bool take_continue();
// Stops the program as SIGTSTP would have; returns when it is continued.
void stop_now();
// A lock file that a crash removes (`on`), or no longer (up to kCrashLocks).
void crash_removes(const std::string& path, bool on);
// True once per SIGWINCH.
bool take_resize();
// Readable when a signal has arrived (drain with drain_wake()).
int wake_fd();
void drain_wake();

class HostTerminal {
 public:
  ~HostTerminal() { leave(); }
  // Takes over the terminal; false with `error` when stdin/stdout is not one.
  bool enter(std::string& error);
  // Gives it back (shell, shutdown); enter() again takes it over again.
  void leave();
  bool active() const { return active_; }
  // The kitty keyboard protocol, once the terminal has said it has it.
  void enable_kitty();
  bool kitty() const { return kitty_; }
  // Rows and columns, or false when unknown.
  bool size(int& rows, int& cols) const;
  void write(const std::string& s) const;
  void write(const char* s) const;

 private:
  void set_crash_reset();
  bool active_ = false;
  bool kitty_ = false;
  bool kitty_wanted_ = false;  // re-enable after a shell
};

}  // namespace orn::linuxhost
