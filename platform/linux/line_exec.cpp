// A program on a new pseudo-terminal as a line: the "host" is COMMAND run
// by /bin/sh -c with the pty as its controlling terminal, TERM=vt220, an
// 80x24 window and the C locale (ORN_LINE_LOCALE names another), so
// programs send the 8-bit terminal's own bytes, not UTF-8; for a UTF-8
// host a UTF-8 locale instead.  The pty starts
// as a login line would: echo, line editing, CR/LF mapping, signal keys and
// XON/XOFF typed by the user, 8 bits wide.  Programs that need every byte
// unchanged (file transfers) make their terminal raw, as they do on any
// line.  ORN never has to stop the program: what it does not read waits in
// the kernel, which stops the writer.  DCD is up while the shell runs; the
// line counts as closed once the shell has gone and every byte it sent has
// been read.  DTR dropping hangs the line up: the line closes and the
// program's whole process group goes, SIGHUP first and SIGKILL after a short
// grace (group_ends.h), as when ORN ends.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/linux/fd_io.h"
#include "platform/linux/group_ends.h"
#include "platform/linux/lines.h"

namespace orn::linuxhost {

namespace {

class ExecLine : public LineEndpoint {
 public:
  ExecLine(int master, pid_t pid) : master_(master), pid_(pid), group_(pid), io_(master) {}
  ~ExecLine() override {
    if (master_ >= 0) close(master_);
    if (hung_up_) return;  // the poll loop sees the group off
    hang_up();
    // Give the group half a second to go, then make sure.  Its shell may be
    // gone already while a program it started ignores SIGHUP.
    for (int i = 0; i < 50 && group_alive(); ++i) poll(nullptr, 0, 10);
    kill(-group_, SIGKILL);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  int fd() const override { return ended_ ? -1 : master_; }
  bool holds_input() const override { return true; }
  bool ended() const override { return const_cast<ExecLine*>(this)->check_end(); }
  bool outlives_program() const override { return false; }
  long read_some(uint8_t* buf, size_t n) override {
    long r = io_.read(buf, n);
    if (r < 0) {  // EIO: every slave descriptor is closed, the program is done
      ended_ = true;
      reap();
    }
    return r;
  }
  bool write_all(const uint8_t* buf, size_t n) override {
    if (ended_) return false;
    return io_.write(buf, n);
  }
  bool buffered() const override { return !ended_ && io_.stashed(); }
  WriteQueue* write_queue() override { return &io_; }
  void set_modem(bool dtr, bool rts) override {
    if (dtr_ && !dtr && !ended_) {
      // A hang-up: the program goes, and so does what it had not sent.
      reap();
      end_group(group_, pid_);
      hung_up_ = true;
      pid_ = -1;
      close(master_);
      master_ = -1;
      ended_ = true;
    }
    dtr_ = dtr;
  }
  // Up while the shell runs; the line closes once it has gone (or the pty
  // has closed) and what it sent before has been read.
  bool dcd() const override { return const_cast<ExecLine*>(this)->running(); }

 private:
  // The shell's end is looked for at most every few milliseconds: carrier
  // is asked after every key and every block a transfer sends.
  bool running() {
    int64_t now = monotonic_ms();
    if (now - reaped_ms_ >= kReapEveryMs) {
      reaped_ms_ = now;
      reap();
    }
    return pid_ > 0 && !ended_;
  }
  // A program the shell left behind may hold the pty open: the session
  // ends with the shell all the same, once nothing more waits to be read.
  bool check_end() {
    if (ended_ || running() || io_.stashed()) return ended_;
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) return false;
    ended_ = true;
    return true;
  }
  // True once the child has been collected.
  bool reap() {
    if (pid_ <= 0) return true;
    pid_t r = waitpid(pid_, nullptr, WNOHANG);
    if (r == pid_ || (r < 0 && errno == ECHILD)) {
      pid_ = -1;
      return true;
    }
    return false;
  }
  // The group id stays taken while any member lives, so it names no
  // stranger even after the shell has been collected.
  bool group_alive() {
    reap();
    return kill(-group_, 0) == 0;
  }
  void hang_up() {
    kill(-group_, SIGHUP);
    kill(-group_, SIGCONT);
  }

  static constexpr int64_t kReapEveryMs = 10;
  int64_t reaped_ms_ = -kReapEveryMs;
  int master_;
  pid_t pid_;
  pid_t group_;  // the program's own session and process group
  DuplexFd io_;
  bool ended_ = false;
  bool hung_up_ = false;  // the group is group_ends.h's to finish
  bool dtr_ = false;
};

// Words the shell runs itself: nothing on disk to look for.
constexpr std::string_view kShellWords[] = {
    ".",        "[",    "alias", "bg",       "break",  "case",  "cd",      "command",
    "continue", "do",   "done",  "echo",     "eval",   "exec",  "exit",    "export",
    "false",    "fg",   "for",   "getopts",  "hash",   "if",    "jobs",    "kill",
    "printf",   "pwd",  "read",  "readonly", "return", "set",   "shift",   "test",
    "times",    "trap", "true",  "type",     "ulimit", "umask", "unalias", "unset",
    "until",    "wait", "while", "{",        "!",      "(",     ":",
};

// The first word when it is plain (no quoting, expansion or assignment,
// which only the shell can read); empty otherwise.
std::string_view plain_first_word(std::string_view command) {
  size_t start = command.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  size_t end = command.find_first_of(" \t;&|<>()", start);
  std::string_view word = command.substr(start, end == std::string_view::npos ? end : end - start);
  for (char c : word)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || std::strchr("._-+/,@%", c))) return {};
  for (std::string_view w : kShellWords)
    if (word == w) return {};
  return word;
}

bool runnable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string exec_program_problem(std::string_view command) {
  std::string_view word = plain_first_word(command);
  if (word.empty()) return "";
  std::string name(word);
  if (name.find('/') != std::string::npos) {
    if (runnable(name)) return "";
    return "cannot run " + name + ": " +
           (::access(name.c_str(), F_OK) == 0 ? "not an executable file" : std::strerror(errno));
  }
  // The shell's own search when PATH is unset.
  const char* env = std::getenv("PATH");
  std::string path = env ? env : "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
  for (size_t at = 0;;) {
    size_t colon = path.find(':', at);
    std::string dir = path.substr(at, colon == std::string::npos ? colon : colon - at);
    if (runnable((dir.empty() ? "." : dir) + "/" + name)) return "";
    if (colon == std::string::npos) break;
    at = colon + 1;
  }
  return "cannot run " + name + ": not found in PATH";
}

std::string check_exec_spec(std::string_view command) {
  return command.empty() ? "exec: needs a command" : "";
}

namespace {

bool names_utf8(const char* locale) {
  std::string l = locale;
  for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return l.find("utf-8") != std::string::npos || l.find("utf8") != std::string::npos;
}

bool set(const char* v) { return v && *v; }

}  // namespace

std::string line_program_locale(bool utf8, const char* line_locale, const char* lc_all,
                                const char* lc_ctype, const char* lang) {
  if (set(line_locale)) return line_locale;
  if (!utf8) return "C";
  for (const char* user : {lc_all, lc_ctype, lang})
    if (set(user)) return names_utf8(user) ? user : "C.UTF-8";
  return "C.UTF-8";
}

std::unique_ptr<LineEndpoint> open_exec_line(const std::string& command, std::string& error) {
  return open_exec_line_with(command, LineOptions{}, error);
}

std::unique_ptr<LineEndpoint> open_exec_line_with(const std::string& command,
                                                  const LineOptions& options, std::string& error) {
  if (std::string why = check_exec_spec(command); !why.empty()) {
    error = why;
    return nullptr;
  }
  // Found missing now, the program fails at the start, not in the shell.
  if (std::string why = exec_program_problem(command); !why.empty()) {
    error = why;
    return nullptr;
  }
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
    if (master >= 0) close(master);
    return nullptr;
  }
  const char* slave_name = ptsname(master);
  int slave = slave_name ? open(slave_name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  if (slave < 0) {
    error = std::string("cannot open the pseudo-terminal: ") + std::strerror(errno);
    close(master);
    return nullptr;
  }
  termios t;
  if (tcgetattr(slave, &t) == 0) {
    // A login line.  Programs that need every byte (transfers) switch to
    // raw themselves.
    t.c_iflag = ICRNL | IXON;
    t.c_oflag = OPOST | ONLCR;
    t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB | CSTOPB)) | CS8 | CREAD;
    t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE | IEXTEN;
    tcsetattr(slave, TCSANOW, &t);
  }
  winsize ws{};
  ws.ws_row = 24;
  ws.ws_col = 80;
  ioctl(slave, TIOCSWINSZ, &ws);

  // Chosen before the fork: the child only sets it.
  const std::string locale =
      line_program_locale(options.utf8, std::getenv("ORN_LINE_LOCALE"), std::getenv("LC_ALL"),
                          std::getenv("LC_CTYPE"), std::getenv("LANG"));
  pid_t pid = fork();
  if (pid < 0) {
    error = std::string("cannot start the program: ") + std::strerror(errno);
    close(slave);
    close(master);
    return nullptr;
  }
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD, SIGWINCH, SIGTSTP})
      signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    setenv("TERM", "vt220", 1);
    setenv("LC_ALL", locale.c_str(), 1);
    unsetenv("COLUMNS");
    unsetenv("LINES");
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);
  set_nonblocking(master, true);
  return std::make_unique<ExecLine>(master, pid);
}

}  // namespace orn::linuxhost
