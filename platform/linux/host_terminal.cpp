/*
 * Puts the terminal into raw mode, gives it back, and turns signals into flags that ordinary code
 * reads later. Apart from crashes, a handler sets at most a flag in g_sig and writes a byte to a
 * pipe, so a poll() on wake_fd() returns; the reader empties it with drain_wake() and asks the
 * take_ functions what came. enter() and enable_kitty() also leave in g_sig all that on_crash()
 * needs, since that handler cannot reach the HostTerminal object.
 */
#include "platform/linux/host_terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/fd_io.h"

namespace orn::linuxhost {

namespace {

// Everything a signal handler may touch.
struct SignalState {
  volatile sig_atomic_t quit = 0;
  volatile sig_atomic_t resized = 0;
  int wake[2] = {-1, -1};
  volatile sig_atomic_t restore_tty = 0;  // raw mode is on: a crash restores
  termios saved{};
  char reset[128] = {};
  volatile sig_atomic_t reset_len = 0;
  volatile sig_atomic_t stop = 0;  // SIGTSTP: give the terminal back, then stop
  volatile sig_atomic_t cont = 0;  // SIGCONT: take it again
  // Lock files a crash removes ("" when the slot is free).
  char locks[kCrashLocks][256] = {};
  bool installed = false;
};
SignalState g_sig;

constexpr char kEnter[] = "\x1b[?1049h\x1b=\x1b[?7l";
constexpr char kReset[] = "\x1b[0m\x1b[?25h\x1b[0 q\x1b[?7h\x1b>\x1b[?1049l";
constexpr char kKittyPop[] = "\x1b[<u";
// Asks for the kitty keyboard flags, then the device attributes: a terminal
// without the protocol answers only the second.
constexpr char kKittyQuery[] = "\x1b[?u\x1b[c";
// Disambiguate, report event types, alternate keys, all keys as escapes.
constexpr char kKittyPush[] = "\x1b[>15u";

void wake_up() {
  // A handler can run between a failed call and the code that reads errno, so errno is put back.
  // When the pipe is full the write fails, which loses nothing: the pipe is already readable.
  int saved = errno;
  if (g_sig.wake[1] >= 0) {
    char c = 1;
    ssize_t r = ::write(g_sig.wake[1], &c, 1);
    (void)r;
  }
  errno = saved;
}

void on_quit(int) {
  g_sig.quit = 1;
  wake_up();
}

void on_stop(int) {
  g_sig.stop = 1;
  wake_up();
}

void on_cont(int) {
  g_sig.cont = 1;
  wake_up();
}

// A line's program ended: the host looks at its lines again.
void on_child(int) { wake_up(); }

void on_winch(int) {
  g_sig.resized = 1;
  wake_up();
}

void on_crash(int sig) {
  if (g_sig.restore_tty) {
    ssize_t r = ::write(STDOUT_FILENO, g_sig.reset, g_sig.reset_len);
    (void)r;
    tcsetattr(STDIN_FILENO, TCSANOW, &g_sig.saved);
  }
  for (auto& lock : g_sig.locks)
    if (lock[0]) unlink(lock);
  // The signal is blocked while its own handler runs, so the raised one is delivered with the
  // default action when this returns.
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

void install_signal_handlers() {
  if (g_sig.installed) return;
  g_sig.installed = true;
  if (pipe2(g_sig.wake, O_CLOEXEC | O_NONBLOCK) != 0) g_sig.wake[0] = g_sig.wake[1] = -1;
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  // Every signal whose default would end the program ends it the orderly
  // way: the terminal given back, the lines closed, the lock files gone.
  sa.sa_handler = on_quit;
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                SIGIO, SIGPWR, SIGSTKFLT, SIGXCPU, SIGXFSZ})
    sigaction(s, &sa, nullptr);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaction(s, &sa, nullptr);
  sa.sa_handler = on_winch;
  sigaction(SIGWINCH, &sa, nullptr);
  // Works on a copy, so that SA_NOCLDSTOP does not spread to the handlers installed after it.
  struct sigaction child = sa;
  child.sa_handler = on_child;
  child.sa_flags |= SA_NOCLDSTOP;
  sigaction(SIGCHLD, &child, nullptr);
  sa.sa_handler = on_stop;
  sigaction(SIGTSTP, &sa, nullptr);
  sa.sa_handler = on_cont;
  sigaction(SIGCONT, &sa, nullptr);
  sa.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &sa, nullptr);
  sa.sa_handler = on_crash;
  sa.sa_flags = SA_RESETHAND;
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP})
    sigaction(s, &sa, nullptr);
}

bool take_stop() {
  if (!g_sig.stop) return false;
  g_sig.stop = 0;
  return true;
}

bool take_continue() {
  if (!g_sig.cont) return false;
  g_sig.cont = 0;
  return true;
}

// SIGTSTP has a handler here, so the default action is put in for one raise() and the handler set
// again afterwards. The SIGCONT that ends the stop also sets cont; it is cleared because the
// return itself tells the caller.
void stop_now() {
  struct sigaction dfl {
  }, old{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &old);
  raise(SIGTSTP);  // returns once continued
  sigaction(SIGTSTP, &old, nullptr);
  g_sig.cont = 0;
}

void crash_removes(const std::string& path, bool on) {
  for (auto& lock : g_sig.locks) {
    // Turning on looks for a free slot, turning off for the slot that holds this path. With no
    // match nothing happens, and a path of 256 bytes or more is not recorded.
    if (on ? lock[0] != 0 : path != lock) continue;
    lock[0] = 0;
    if (on && path.size() < sizeof lock) std::memcpy(lock, path.c_str(), path.size() + 1);
    return;
  }
}

bool quit_signalled() { return g_sig.quit != 0; }

bool take_resize() {
  if (!g_sig.resized) return false;
  g_sig.resized = 0;
  return true;
}

int wake_fd() { return g_sig.wake[0]; }

void drain_wake() {
  char buf[64];
  while (g_sig.wake[0] >= 0 && ::read(g_sig.wake[0], buf, sizeof buf) > 0) {
  }
}

void HostTerminal::set_crash_reset() {
  // Off while the buffer changes, so a crash halfway does not print a mix of old and new bytes.
  // The kitty pop goes before kReset because terminals keep those flags per screen, and kReset
  // leaves the alternate one.
  g_sig.restore_tty = 0;
  size_t n = 0;
  if (kitty_) {
    std::memcpy(g_sig.reset, kKittyPop, sizeof kKittyPop - 1);
    n = sizeof kKittyPop - 1;
  }
  std::memcpy(g_sig.reset + n, kReset, sizeof kReset - 1);
  g_sig.reset_len = static_cast<sig_atomic_t>(n + sizeof kReset - 1);
  g_sig.restore_tty = active_ ? 1 : 0;
}

bool HostTerminal::enter(std::string& error) {
  if (active_) return true;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "standard input and output must be a terminal";
    return false;
  }
  termios t;
  if (tcgetattr(STDIN_FILENO, &t) != 0) {
    error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
    return false;
  }
  g_sig.saved = t;
  cfmakeraw(&t);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &t);
  active_ = true;
  write(kEnter);
  if (kitty_wanted_)
    enable_kitty();
  else
    write(kKittyQuery);
  set_crash_reset();
  return true;
}

void HostTerminal::enable_kitty() {
  // Keeps one push to one pop: leave() pops once, however often this was called.
  if (!active_ || kitty_) return;
  write(kKittyPush);
  kitty_ = kitty_wanted_ = true;
  set_crash_reset();
}

void HostTerminal::leave() {
  if (!active_) return;
  g_sig.restore_tty = 0;
  if (kitty_) write(kKittyPop);
  // kitty_wanted_ stays set, so the next enter() pushes the flags again without a new query.
  kitty_ = false;
  write(kReset);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &g_sig.saved);
  active_ = false;
}

bool HostTerminal::size(int& rows, int& cols) const {
  winsize ws{};
  // Zero rows count as unknown; `rows` and `cols` are then left as they were.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0) return false;
  rows = ws.ws_row;
  cols = ws.ws_col;
  return true;
}

void HostTerminal::write(const std::string& s) const {
  write_fully(STDOUT_FILENO, reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

void HostTerminal::write(const char* s) const {
  write_fully(STDOUT_FILENO, reinterpret_cast<const uint8_t*>(s), std::strlen(s));
}

}  // namespace orn::linuxhost
