// Preloaded into peer programs by the interop tests: a flush of the output
// queue of a pseudo-terminal keeps the output (a real UART would already
// have sent it); the input side is still flushed.  See
// tests/support/pty_link.h.
#include <dlfcn.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

bool on_pty(int fd) {
  char name[128];
  return ttyname_r(fd, name, sizeof name) == 0 && strncmp(name, "/dev/pts/", 9) == 0;
}

// What is left of a flush request once a pty's output is kept; -1: nothing.
int kept_output(int fd, int queue) {
  if (!on_pty(fd)) return queue;
  if (queue == TCOFLUSH) return -1;
  if (queue == TCIOFLUSH) return TCIFLUSH;
  return queue;
}

}  // namespace

extern "C" int tcflush(int fd, int queue) noexcept {
  using Fn = int (*)(int, int);
  static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "tcflush"));
  int q = kept_output(fd, queue);
  if (q < 0) return 0;
  return real ? real(fd, q) : -1;
}

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
  using Fn = int (*)(int, unsigned long, ...);
  static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "ioctl"));
  va_list ap;
  va_start(ap, request);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  if (request == TCFLSH) {
    int q = kept_output(fd, static_cast<int>(reinterpret_cast<long>(arg)));
    if (q < 0) return 0;
    arg = reinterpret_cast<void*>(static_cast<long>(q));
  }
  return real ? real(fd, request, arg) : -1;
}
