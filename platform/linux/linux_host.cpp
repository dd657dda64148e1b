#include "platform/linux/linux_host.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/line_kinds.h"
#include "platform/linux/fd_io.h"
#include "platform/linux/group_ends.h"
#include "platform/ticks.h"

namespace orn {

using linuxhost::monotonic_ms;

namespace {

constexpr int kFrameMs = 16;  // about 60 frames a second
constexpr int kEscTimeoutMs = 50;
constexpr int kModemPollMs = 100;  // CTS has no descriptor to wait on
constexpr int kStallCheckMs = 1000;
constexpr int kCloseGraceMs = 400;
// A burst of resizes is drawn once, this long after the last of them.
constexpr int kResizeSettleMs = 120;
// The most a program's ring takes at once (serial/'s store; the platform
// only learns the room it is given).
constexpr size_t kRingStoreBytes = 1 << 16;

int64_t monotonic_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The queue has bytes to move, or the line is to be asked whether it
// takes bytes again after a stall dropped them.
bool waits(const WriteQueue* q) { return q && (q->pending() > 0 || q->stalled_ms() > 0); }

std::string default_shell_spec() {
  const char* sh = std::getenv("SHELL");
  return program_line_spec(sh && *sh ? sh : "/bin/sh");
}

}  // namespace

std::unique_ptr<LinuxHost> make_linux_host(const HostOptions& opt, std::string& error) {
  std::unique_ptr<LinuxHost> host(new LinuxHost(opt));
  if (!host->start(opt, error)) return nullptr;
  return host;
}

LinuxHost::LinuxHost(const HostOptions& opt)
    : headless_(opt.headless),
      renderer_(std::getenv("COLORTERM") && (std::strstr(std::getenv("COLORTERM"), "truecolor") ||
                                             std::strstr(std::getenv("COLORTERM"), "24bit"))
                    ? linuxhost::ColourDepth::kTrueColour
                    : linuxhost::ColourDepth::kAnsi16),
      printer_spec_(opt.printer),
      printer_(opt.printer) {
  fixed_[0] = opt.fixed[0];
  fixed_[1] = opt.fixed[1];
  display_ = opt.mono ? DisplayInfo{1, 7} : DisplayInfo{8, 3};
  // Without a keyboard that reports it, Num Lock starts on, as most PCs boot.
  set_shift_flags(kShiftNum);
  clock_origin_ns_ = monotonic_ns();
  // The count starts at the ticks since local midnight, as the BIOS's does,
  // but runs on without a midnight reset.
  time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  tick_origin_ = static_cast<uint32_t>(ticks_from_ns(
      static_cast<uint64_t>(local.tm_hour * 3600LL + local.tm_min * 60 + local.tm_sec) *
      1000000000));
}

bool LinuxHost::start(const HostOptions& opt, std::string& error) {
  linuxhost::install_signal_handlers();
  line_options_.utf8 = opt.utf8;
  if (!opt.no_lines) {
    std::string specs[2] = {opt.com1.empty() ? default_shell_spec() : opt.com1, opt.com2};
    for (int i = 0; i < 2; ++i) {
      if (specs[i].empty()) continue;
      std::string why;
      auto line = open_line(specs[i], why, line_options_);
      if (!line) {
        error = "COM" + std::to_string(i + 1) + ": " + why;
        return false;
      }
      attach_line(i, std::move(line));
      specs_[i] = specs[i];
    }
  }
  if (!headless_ && !tty_.enter(error)) return false;
  apply_size();
  return true;
}

LinuxHost::~LinuxHost() {
  shutdown_display();
  flush_all_tx();
  drain_lines(linuxhost::quit_signalled() ? 0 : kCloseGraceMs);
  linuxhost::finish_group_ends_now();
}

uint32_t LinuxHost::tick_count() {
  return tick_origin_ + static_cast<uint32_t>(ticks_from_ns(
                            static_cast<uint64_t>(monotonic_ns() - clock_origin_ns_)));
}

int LinuxHost::local_minutes() {
  time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  return local.tm_hour * 60 + local.tm_min;
}

uint32_t LinuxHost::local_millis() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  localtime_r(&now.tv_sec, &local);
  uint32_t seconds = static_cast<uint32_t>((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec);
  return seconds * 1000 + static_cast<uint32_t>(now.tv_nsec / 1000000);
}

bool LinuxHost::quit_requested() const { return quit_ || linuxhost::quit_signalled(); }

int LinuxHost::ms_until(uint32_t deadline) {
  if (deadline == kForever) return -1;
  uint32_t left = ticks_left(tick_count(), deadline);
  if (left == 0) return 0;
  // Round up, so the deadline has passed when poll() returns.
  return static_cast<int>((static_cast<int64_t>(left) * 65536000 + 1193181) / 1193182);
}

bool LinuxHost::wait(uint32_t deadline) {
  if (quit_requested()) return false;
  bool above[2];
  for (int i = 0; i < 2; ++i) above[i] = line_backlog(i) > line_backlog_mark(i);
  flush_all_tx();
  if (pump(0) || backlog_worked_off(above)) {
    if (monotonic_ms() - last_frame_ms_ >= kFrameMs) draw();
    return !quit_requested();
  }
  for (;;) {
    if (quit_requested()) return false;
    int ms = ms_until(deadline);
    if (ms == 0) return true;
    draw();  // the page is up to date whenever the program idles
    flush_all_tx();
    if (pump(ms) || backlog_worked_off(above)) return !quit_requested();
  }
}

bool LinuxHost::backlog_worked_off(const bool above[2]) {
  for (int i = 0; i < 2; ++i)
    if (above[i] && line_backlog(i) <= line_backlog_mark(i)) return true;
  return false;
}

void LinuxHost::poll() {
  flush_all_tx();
  pump(0);
  if (monotonic_ms() - last_frame_ms_ >= kFrameMs) draw();
}

bool LinuxHost::pump(int timeout_ms) {
  pollfd fds[10];
  int n = 0, key_at = -1, line_at[2] = {-1, -1};
  bool watch_modem = false, stashed[2] = {false, false};
  fds[n++] = pollfd{linuxhost::wake_fd(), POLLIN, 0};
  if (child_fd_ >= 0) fds[n++] = pollfd{child_fd_, POLLIN, 0};
  bool delivered = keys_waiting() && deliver_keys();
  if (delivered) timeout_ms = 0;
  if (tty_.active() && keys_.size() - key_head_ < 1024) {
    key_at = n;
    fds[n++] = pollfd{STDIN_FILENO, POLLIN, 0};
  }
  for (int i = 0; i < 2; ++i) {
    Uart8250* u = uart(i);
    if (!u) continue;
    LineEndpoint& line = u->line();
    if (irq_open(i) && u->ms_interrupt_enabled() && line.modem_lines_change()) watch_modem = true;
    // A line is read however far behind it is in taking what ORN sends:
    // a relay that blocks writing to ORN reads nothing more until it can.
    // The writers wait instead (the line's write queue), and ORN's own
    // answers are dropped while it is behind (WriteQueue::takes_answers).
    if (line_ended_[i] || line_room(i) == 0) continue;
    if (line.buffered()) {
      stashed[i] = true;
      timeout_ms = 0;
    } else if (line.fd() >= 0) {
      line_at[i] = n;
      fds[n++] = pollfd{line.fd(), POLLIN, 0};
    }
  }
  if (printer_.pending_fd() >= 0) fds[n++] = pollfd{printer_.pending_fd(), POLLOUT, 0};
  // Queued line output goes when the line takes it; a stalled line is
  // looked at each second, so its ten seconds are noticed.
  bool queued = false;
  for (int i = 0; i < 2; ++i) {
    WriteQueue* q = write_queue(i);
    if (!waits(q)) continue;
    fds[n++] = pollfd{q->fd(), POLLOUT, 0};
    queued = true;
  }
  if (queued && (timeout_ms < 0 || timeout_ms > kStallCheckMs)) timeout_ms = kStallCheckMs;
  int ms = timeout_ms;
  if (esc_deadline_ms_ >= 0) {
    int64_t left = esc_deadline_ms_ - monotonic_ms();
    if (left < 0) left = 0;
    if (ms < 0 || left < ms) ms = static_cast<int>(left);
  }
  if (watch_modem && (ms < 0 || ms > kModemPollMs)) ms = kModemPollMs;
  int group_due = linuxhost::group_ends_due_ms();
  if (group_due >= 0 && (ms < 0 || ms > group_due)) ms = group_due;
  if (settle_at_ms_ >= 0) {
    int64_t left = settle_at_ms_ - monotonic_ms();
    if (left < 0) left = 0;
    if (ms < 0 || left < ms) ms = static_cast<int>(left);
  }
  int r = ::poll(fds, n, ms);
  linuxhost::finish_group_ends();
  if (r < 0 && errno != EINTR) return delivered;
  if (r > 0 && (fds[0].revents & POLLIN)) linuxhost::drain_wake();
  printer_.drain();
  if (flush_lines()) delivered = true;
  if (linuxhost::take_resize()) resized();
  if (settle_at_ms_ >= 0 && monotonic_ms() >= settle_at_ms_) {
    settle_at_ms_ = -1;
    apply_size();
    draw();
  }
  if (linuxhost::take_stop()) stop_for_shell();
  if (linuxhost::take_continue()) continued();
  bool ready[2] = {false, false};
  for (int i = 0; i < 2; ++i)
    if (stashed[i] || (line_at[i] >= 0 && r > 0 && fds[line_at[i]].revents)) ready[i] = true;
  if (read_lines(ready)) delivered = true;
  if (key_at >= 0 && r > 0 && fds[key_at].revents) {
    if (fds[key_at].revents & (POLLHUP | POLLERR | POLLNVAL))
      quit_ = true;  // terminal gone
    else if (read_keys())
      delivered = true;
  }
  if (esc_deadline_ms_ >= 0 && monotonic_ms() >= esc_deadline_ms_) {
    esc_deadline_ms_ = -1;
    decoder_.timeout(keys_);
    if (deliver_keys()) delivered = true;
  }
  // Modem-status changes (CTS) and bytes that were held back for want of
  // ring room.
  if (deliver_line_interrupts() > 0) delivered = true;
  // A line that has just closed, stalled or moved again wakes the program
  // once.
  for (int i = 0; i < 2; ++i) {
    bool closed = uart(i) && line_state(i) == LineState::kClosed;
    if (closed && !closed_told_[i]) delivered = true;
    closed_told_[i] = closed;
    bool stalled = line_stalled(i);
    if (stalled != stall_told_[i]) delivered = true;
    stall_told_[i] = stalled;
  }
  flush_all_tx();  // what the handlers wrote (XOFF, the lock-key sequences)
  return delivered;
}

WriteQueue* LinuxHost::write_queue(int i) {
  Uart8250* u = uart(i);
  return u ? u->line().write_queue() : nullptr;
}

// True when a stall has dropped bytes: the program is told.
bool LinuxHost::flush_lines() {
  bool dropped = false;
  for (int i = 0; i < 2; ++i) {
    WriteQueue* q = write_queue(i);
    if (!waits(q)) continue;
    q->flush();
    long lost = q->take_dropped();
    dropped_[i] += lost;
    if (lost > 0) dropped = true;
  }
  return dropped;
}

bool LinuxHost::line_stalled(int index) {
  WriteQueue* q = write_queue(index & 1);
  return q && q->stalled_ms() >= kStallShownMs;
}

long LinuxHost::take_line_dropped(int index) {
  long d = dropped_[index & 1];
  dropped_[index & 1] = 0;
  return d;
}

// The last queued bytes get a moment to go before the lines close.
void LinuxHost::drain_lines(int grace_ms) {
  int64_t end = monotonic_ms() + grace_ms;
  for (;;) {
    pollfd fds[2];
    int n = 0;
    for (int i = 0; i < 2; ++i) {
      WriteQueue* q = write_queue(i);
      if (q && q->pending() > 0 && q->flush() && q->pending() > 0)
        fds[n++] = pollfd{q->fd(), POLLOUT, 0};
    }
    int64_t left = end - monotonic_ms();
    if (n == 0 || left <= 0) return;
    if (::poll(fds, n, static_cast<int>(left)) < 0 && errno != EINTR) return;
  }
}

// As much as the kernel holds, up to the room the ring gives the line: a
// pty hands over at most 4 KiB a read, a socket more.
bool LinuxHost::read_lines(const bool ready[2]) {
  static uint8_t buf[kRingStoreBytes];
  bool any = false;
  for (int i = 0; i < 2; ++i) {
    if (!ready[i]) continue;
    Uart8250* u = uart(i);
    for (;;) {
      size_t room = line_room(i);
      if (room == 0) break;
      if (room > sizeof buf) room = sizeof buf;
      long got = u->line().read_some(buf, room);
      if (got < 0) {
        // The program learns of the close once it has taken what came before.
        line_ended_[i] = true;
        any = true;
        break;
      }
      if (got == 0) break;
      u->rx_push(buf, static_cast<size_t>(got));
      any = true;
    }
  }
  return any;
}

bool LinuxHost::read_keys() {
  uint8_t buf[256];
  long got = linuxhost::read_ready(STDIN_FILENO, buf, sizeof buf);
  if (got < 0) {
    quit_ = true;
    return false;
  }
  if (key_head_ == keys_.size()) keys_.clear(), key_head_ = 0;
  decoder_.feed(buf, static_cast<size_t>(got), keys_);
  if (decoder_.kitty_reported() && !tty_.kitty()) tty_.enable_kitty();
  esc_deadline_ms_ = decoder_.pending() ? monotonic_ms() + kEscTimeoutMs : -1;
  return deliver_keys();
}

// Keys go in one at a time, as a typist's would: the next one when the
// program has taken the last from the BIOS buffer, so a paste of any length
// is never cut off by the 15-key buffer.
bool LinuxHost::deliver_keys() {
  bool any = false;
  while (key_head_ < keys_.size()) {
    linuxhost::DecodedKey& k = keys_[key_head_];
    bool adds_key = (k.ev.scan & 0x80) == 0 && (k.ev.key != 0 || k.keypad != linuxhost::kKpNone);
    if (adds_key && !kbd_buffer_empty()) break;
    uint8_t flags = shift_flags();
    if (k.keypad != linuxhost::kKpNone)
      k.ev = linuxhost::keypad_event(k.keypad, k.mods_during, (flags & kShiftNum) != 0,
                                     (k.ev.scan & 0x80) != 0);
    uint8_t locks = flags & ~linuxhost::kModMask;
    if (k.caps >= 0) locks = (locks & ~kShiftCaps) | (k.caps ? kShiftCaps : 0);
    set_shift_flags(locks | k.mods_during);
    deliver_key(k.ev);
    set_shift_flags((shift_flags() & ~linuxhost::kModMask) | k.mods_after);
    ++key_head_;
    any = true;
  }
  if (key_head_ == keys_.size()) {
    keys_.clear();
    key_head_ = 0;
  }
  return any;
}

bool LinuxHost::keys_waiting() const { return key_head_ < keys_.size(); }

// While the window is being dragged the outer terminal reflows or clears
// what it holds at each step, so nothing it shows can be trusted: the page
// is drawn whole once the steps stop.
void LinuxHost::resized() {
  renderer_.invalidate();
  settle_at_ms_ = monotonic_ms() + kResizeSettleMs;
}

void LinuxHost::apply_size() {
  if (!tty_.active()) return;
  int rows = 0, cols = 0;
  bool fits = !tty_.size(rows, cols) || (rows >= kScreenRows && cols >= kScreenCols);
  if (!fits) {
    char msg[160];
    snprintf(msg, sizeof msg,
             "\x1b[0m\x1b[2J\x1b[H\x1b[?25lORN needs a terminal of at least 80x25; this one is "
             "%dx%d.\r\nEnlarge it to go on.",
             cols, rows);
    tty_.write(msg);
  }
  if (fits != fits_ || !fits) renderer_.invalidate();
  fits_ = fits;
}

void LinuxHost::draw() {
  last_frame_ms_ = monotonic_ms();
  if (!tty_.active() || !fits_ || settle_at_ms_ >= 0) return;
  frame_.clear();
  renderer_.render(linuxhost::frame_of(*this), frame_);
  if (!frame_.empty()) tty_.write(frame_);
}

void LinuxHost::present() {
  if (monotonic_ms() - last_frame_ms_ >= kFrameMs) draw();
}

void LinuxHost::beep() {
  if (tty_.active()) tty_.write("\a");
}

void LinuxHost::printer_write(const uint8_t* data, size_t n) { printer_.write(data, n); }

int LinuxHost::run_command(const std::string& command) {
  std::string shell = getenv("COMSPEC");
  if (shell.empty() || access(shell.c_str(), X_OK) != 0) shell = getenv("SHELL");
  if (shell.empty() || access(shell.c_str(), X_OK) != 0) shell = "/bin/sh";
  bool had_tty = tty_.active();
  release_terminal();
  // As system() does: the shell's Ctrl-C is not ours.
  struct sigaction ign {
  }, old_int{}, old_quit{};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  sigaction(SIGINT, &ign, &old_int);
  sigaction(SIGQUIT, &ign, &old_quit);
  int status = -1;
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    if (command.empty())
      execl(shell.c_str(), shell.c_str(), static_cast<char*>(nullptr));
    else
      execl(shell.c_str(), shell.c_str(), "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid > 0) {
    int ws = wait_child(pid);
    status = WIFEXITED(ws) && WEXITSTATUS(ws) != 127 ? WEXITSTATUS(ws) : -1;
  }
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  if (had_tty) reclaim_terminal();
  return status;
}

// The lines go on meanwhile as under interrupts: received bytes enter the
// ring until it is full (its handler stopping the host on the way), the
// rest waits in the kernel.  Keys are not read: the terminal is the
// child's.  Without a process descriptor the wait simply blocks.
int LinuxHost::wait_child(pid_t pid) {
  int ws = 0;
  int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) {
    while (waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
    }
    return ws;
  }
  child_fd_ = fd;
  for (;;) {
    pid_t r = waitpid(pid, &ws, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) break;
    pump(-1);
  }
  child_fd_ = -1;
  ::close(fd);
  return ws;
}

void LinuxHost::release_terminal() {
  if (!tty_.active()) return;
  draw();  // what the user last saw is what comes back
  tty_.leave();
  released_ = true;
}

void LinuxHost::reclaim_terminal() {
  if (!released_) return;
  released_ = false;
  std::string error;
  if (!tty_.enter(error)) return;
  settle_at_ms_ = -1;
  apply_size();
  renderer_.invalidate();
  draw();
}

// SIGTSTP: the shell gets its terminal back as it gave it; `fg` brings the
// page back as it stands.
void LinuxHost::stop_for_shell() {
  bool had_tty = tty_.active();
  release_terminal();
  linuxhost::stop_now();
  if (had_tty) reclaim_terminal();
}

// Continued after a stop that could not be caught (SIGSTOP): the shell may
// have put the terminal back in its own modes meanwhile.
void LinuxHost::continued() {
  if (!tty_.active()) return;
  tty_.leave();
  std::string error;
  if (!tty_.enter(error)) return;
  settle_at_ms_ = -1;
  apply_size();
  renderer_.invalidate();
  draw();
}

void LinuxHost::shutdown_display() { tty_.leave(); }

bool LinuxHost::set_line(int index, const std::string& spec, std::string& error) {
  index &= 1;
  if (fixed_[index]) return true;
  // Reloading the same configuration (a host's full reset rereads it)
  // must not hang up the line it is already on.
  if (uart(index) && spec == specs_[index] && !line_ended_[index]) return true;
  auto line = open_line(spec, error, line_options_);
  specs_[index] = spec;
  line_ended_[index] = !line;
  // A line that cannot be opened leaves the port closed, never on the line
  // it had before: typing must not reach another host.
  replace_line(index, line ? std::move(line) : std::make_unique<NoLine>());
  return line_ended_[index] == false;
}

bool LinuxHost::reopen_line(int index, std::string& error) {
  index &= 1;
  if (specs_[index].empty()) {
    error = "no line on COM" + std::to_string(index + 1);
    return false;
  }
  // The old line still holds its device's lock (and a device that came
  // back under the same node meets its own flock): let it go first.
  replace_line(index, std::make_unique<NoLine>());
  line_ended_[index] = true;
  auto line = open_line(specs_[index], error, line_options_);
  if (!line) return false;
  replace_line(index, std::move(line));
  line_ended_[index] = false;
  return true;
}

// Only a device path names the same thing again after it went away; a
// program or a connection opened again is a new session.
bool LinuxHost::line_comes_back(int index) const {
  const std::string& spec = specs_[index & 1];
  return !spec.empty() && !*line_kind_of(spec).prefix;
}

bool LinuxHost::wire_line(int index, std::unique_ptr<LineEndpoint> line) {
  index &= 1;
  replace_line(index, std::move(line));
  specs_[index].clear();
  line_ended_[index] = false;
  return true;
}

std::string LinuxHost::program_dir() const {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string path(buf, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void LinuxHost::keep_line_on_exit(bool keep) {
  for (int i = 0; i < 2; ++i)
    if (uart(i)) uart(i)->line().keep_dtr_on_close(keep);
}

}  // namespace orn
