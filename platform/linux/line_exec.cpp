// A program on a new pseudo-terminal as a line: the "host" is COMMAND run
// by /bin/sh -c with the pty as its controlling terminal, TERM=vt220 and an
// 80x24 window.  The pty starts as a login line would: echo, line editing,
// CR/LF mapping and signal keys, but 8 bits wide and without XON/XOFF in the
// kernel, so flow-control bytes and 8-bit data reach the program.  Programs
// that need every byte unchanged (file transfers) make their terminal raw,
// as they do on any line.  DCD is up while the program runs; DTR dropping
// hangs it up (SIGHUP to its process group).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/linux/fd_io.h"
#include "platform/linux/lines.h"

namespace orn::linuxhost {

namespace {

class ExecLine : public HostLine {
 public:
  ExecLine(int master, pid_t pid) : master_(master), pid_(pid), group_(pid), io_(master) {}
  ~ExecLine() override {
    close(master_);
    hang_up();
    // Give the group half a second to go, then make sure.  Its shell may be
    // gone already while a program it started ignores SIGHUP.
    for (int i = 0; i < 50 && group_alive(); ++i) poll(nullptr, 0, 10);
    kill(-group_, SIGKILL);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  int fd() const override { return ended_ ? -1 : master_; }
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
  void set_modem(bool dtr, bool rts) override {
    if (dtr_ && !dtr) hang_up();
    dtr_ = dtr;
  }
  bool dcd() const override { return const_cast<ExecLine*>(this)->running(); }

 private:
  bool running() {
    if (pid_ > 0) reap();
    return pid_ > 0 && !ended_;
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

  int master_;
  pid_t pid_;
  pid_t group_;  // the program's own session and process group
  DuplexFd io_;
  bool ended_ = false;
  bool dtr_ = false;
};

}  // namespace

std::unique_ptr<LineEndpoint> open_exec_line(const std::string& command, std::string& error) {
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
    // A login line: ORN's XOFF at a full ring stops the host's output.
    // Programs that need every byte (transfers) switch to raw themselves.
    t.c_iflag = ICRNL | IXON | IUTF8;
    t.c_oflag = OPOST | ONLCR;
    t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB | CSTOPB)) | CS8 | CREAD;
    t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE | IEXTEN;
    tcsetattr(slave, TCSANOW, &t);
  }
  winsize ws{};
  ws.ws_row = 24;
  ws.ws_col = 80;
  ioctl(slave, TIOCSWINSZ, &ws);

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
