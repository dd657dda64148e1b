#include "platform/linux/printer_stream.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/fd_io.h"
#include "platform/linux/host_terminal.h"

namespace orn::linuxhost {

// Told to end by a signal, the program does not wait for the printer.
PrinterStream::~PrinterStream() { close(quit_signalled() ? 0 : kCloseGraceMs); }

bool PrinterStream::open() {
  if (fd_ >= 0) return true;
  if (failed_ || spec_.empty()) return false;
  failed_ = true;  // one try: a printer that cannot be opened stays absent
  if (spec_[0] != '|') {
    fd_ = ::open(spec_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    return fd_ >= 0;
  }
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return false;
  pid_ = fork();
  if (pid_ < 0) {
    ::close(p[0]);
    ::close(p[1]);
    return false;
  }
  if (pid_ == 0) {
    dup2(p[0], STDIN_FILENO);
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execl("/bin/sh", "sh", "-c", spec_.c_str() + 1, static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(p[0]);
  fd_ = p[1];
  set_nonblocking(fd_, true);
  return true;
}

void PrinterStream::write(const uint8_t* data, size_t n) {
  if (!open()) return;
  if (head_ == queue_.size()) {
    queue_.clear();
    head_ = 0;
    progress_ms_ = monotonic_ms();
  }
  size_t room = kQueueCap - (queue_.size() - head_);
  if (queue_.size() - head_ > kQueueCap) room = 0;
  queue_.append(reinterpret_cast<const char*>(data), n < room ? n : room);
  drain();
}

void PrinterStream::drain() {
  while (fd_ >= 0 && head_ < queue_.size()) {
    ssize_t w = ::write(fd_, queue_.data() + head_, queue_.size() - head_);
    if (w > 0) {
      head_ += static_cast<size_t>(w);
      progress_ms_ = monotonic_ms();
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // The command has gone or the file cannot grow: what waits is lost.
    queue_.clear();
    head_ = 0;
    return;
  }
  if (head_ == queue_.size() && head_ > 0) {
    queue_.clear();
    head_ = 0;
  }
}

bool PrinterStream::ready() const {
  if (spec_.empty() || (failed_ && fd_ < 0)) return false;
  return head_ == queue_.size() || monotonic_ms() - progress_ms_ < kStallMs;
}

void PrinterStream::close(int grace_ms) {
  if (fd_ < 0) return;
  int64_t end = monotonic_ms() + grace_ms;
  for (drain(); pending_fd() >= 0; drain()) {
    int64_t left = end - monotonic_ms();
    if (left <= 0) break;
    pollfd p{fd_, POLLOUT, 0};
    if (::poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) break;
  }
  ::close(fd_);
  fd_ = -1;
  queue_.clear();
  head_ = 0;
  if (pid_ > 0) {
    // A command that finishes its work soon is collected; one that goes on
    // (or never reads) is left to finish on its own.
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      while (grace_ms > 0 && ::poll(&p, 1, kReapWaitMs) < 0 && errno == EINTR) {
      }
      ::close(pidfd);
    }
    waitpid(pid_, nullptr, WNOHANG);
    pid_ = -1;
  }
}

}  // namespace orn::linuxhost
