// Preloaded into peer programs by the interop tests, so that a flush on a
// pseudo-terminal throws away only what a real line would have delivered by
// then (see tests/support/pty_link.h):
// - a flush of the output queue keeps the output (a real UART would
//   already have sent it);
// - a flush of the input queue right after the peer answered, with nothing
//   read since, drops only what had arrived before the answer.  The other
//   end replies to an answer within microseconds on a pty, and the flush
//   would throw that reply away; on a line the reply is still on the wire.
//   Any other input flush (after reading a bad block, say) drops it all.
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

template <typename Fn>
Fn real(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

using IoctlFn = int (*)(int, unsigned long, ...);
IoctlFn real_ioctl() {
  static IoctlFn fn = real<IoctlFn>("ioctl");
  return fn;
}
ssize_t (*real_read())(int, void*, size_t) {
  static auto fn = real<ssize_t (*)(int, void*, size_t)>("read");
  return fn;
}

bool on_pty(int fd) {
  int saved = errno;
  char name[128];
  bool pty = ttyname_r(fd, name, sizeof name) == 0 && strncmp(name, "/dev/pts/", 9) == 0;
  errno = saved;
  return pty;
}

int input_waiting(int fd) {
  int n = 0;
  int saved = errno;
  if (!real_ioctl() || real_ioctl()(fd, FIONREAD, &n) != 0) n = 0;
  errno = saved;
  return n;
}

// Bytes that waited in the pty's input when the peer last wrote to it, or
// -1 once it has read since.
int waiting_at_answer = -1;

// The peer's only terminal is the pty of the link: one ioctl tells it.
void note_answer(int fd) {
  int saved = errno;
  termios t;
  if (real_ioctl() && real_ioctl()(fd, TCGETS, &t) == 0) waiting_at_answer = input_waiting(fd);
  errno = saved;
}

// Does the input part of a flush on a pty; false when the real flush
// should.
bool kept_reply(int fd) {
  if (waiting_at_answer < 0) return false;
  int drop = waiting_at_answer;
  if (drop > input_waiting(fd)) drop = input_waiting(fd);
  char buf[4096];
  while (drop > 0) {
    ssize_t n = real_read()(fd, buf, drop < 4096 ? drop : 4096);
    if (n <= 0) break;
    drop -= static_cast<int>(n);
  }
  waiting_at_answer = 0;
  return true;
}

// What is left of a flush request on a pty once its output and a reply are
// kept; -1: nothing.
int flush_left(int fd, int queue) {
  if (!on_pty(fd)) return queue;
  if (queue == TCOFLUSH) return -1;
  if (queue == TCIOFLUSH || queue == TCIFLUSH) return kept_reply(fd) ? -1 : TCIFLUSH;
  return queue;
}

}  // namespace

extern "C" int tcflush(int fd, int queue) noexcept {
  static auto fn = real<int (*)(int, int)>("tcflush");
  int q = flush_left(fd, queue);
  if (q < 0) return 0;
  return fn ? fn(fd, q) : -1;
}

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
  va_list ap;
  va_start(ap, request);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  if (request == TCFLSH) {
    int q = flush_left(fd, static_cast<int>(reinterpret_cast<long>(arg)));
    if (q < 0) return 0;
    arg = reinterpret_cast<void*>(static_cast<long>(q));
  }
  return real_ioctl() ? real_ioctl()(fd, request, arg) : -1;
}

extern "C" ssize_t write(int fd, const void* data, size_t n) {
  static auto fn = real<ssize_t (*)(int, const void*, size_t)>("write");
  note_answer(fd);
  return fn ? fn(fd, data, n) : -1;
}

// Answers written through stdio leave by fflush.
extern "C" int fflush(FILE* f) {
  static auto fn = real<int (*)(FILE*)>("fflush");
  FILE* out = f ? f : stdout;
  if (__fpending(out) > 0) note_answer(fileno(out));
  return fn ? fn(f) : EOF;
}

// Any read ends the answer (a read of a file only makes the next flush a
// whole one, as without the shim).
extern "C" ssize_t read(int fd, void* data, size_t n) {
  ssize_t got = real_read() ? real_read()(fd, data, n) : -1;
  if (got > 0) waiting_at_answer = -1;
  return got;
}
