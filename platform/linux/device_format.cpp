/*
 * Changes a serial device by reading its termios2 settings, altering the speed and frame bits, and
 * writing them back. A driver may accept a rate and run at another, so set_device_format reads the
 * speed again and restores the saved settings when it is too far off.
 */
#include "platform/linux/device_format.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace orn::linuxhost {

namespace {

struct Rate {
  long bps;
  unsigned code;
};
constexpr Rate kRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000}};

unsigned rate_code(long bps) {
  for (const Rate& r : kRates)
    if (r.bps == bps) return r.code;
  return BOTHER;
}

void put_speed(struct termios2& t, long bps) {
  // The input rate follows the output rate.
  t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= rate_code(bps);
  // With BOTHER in c_cflag the kernel takes the rate from these fields.
  t.c_ispeed = t.c_ospeed = static_cast<speed_t>(bps);
}

void put_format(struct termios2& t, const LineFormat& f) {
  static const tcflag_t kSize[4] = {CS5, CS6, CS7, CS8};
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
  // Widths outside 5 to 8 are clamped, which keeps the index inside kSize: 9 becomes 8 and picks
  // CS8.
  t.c_cflag |= kSize[(f.data_bits < 5 ? 5 : f.data_bits > 8 ? 8 : f.data_bits) - 5];
  if (f.parity != 'N') t.c_cflag |= PARENB;
  if (f.parity == 'O' || f.parity == 'M') t.c_cflag |= PARODD;
  // CMSPAR makes the parity bit constant, and PARODD then picks its value: M sets both and sends
  // 1, S sets CMSPAR alone and sends 0.
  if (f.parity == 'M' || f.parity == 'S') t.c_cflag |= CMSPAR;
  if (f.stop_bits == 2) t.c_cflag |= CSTOPB;
  put_speed(t, f.bits_per_second);
}

// A device that has gone away refuses nothing: its end is the line's news.
std::string failure() {
  int e = errno;
  return e == EIO || e == ENODEV || e == ENXIO || e == EBADF ? "" : std::strerror(e);
}

}  // namespace

std::string set_device_format(int fd, const LineFormat& f) {
  struct termios2 was;
  if (ioctl(fd, TCGETS2, &was) != 0) return failure();
  struct termios2 t = was;
  put_format(t, f);
  // TCSETSW2: bytes already written go out in the old format.
  if (ioctl(fd, TCSETSW2, &t) != 0) return failure();
  long got = device_speed(fd);
  long want = f.bits_per_second;
  // Multiplying by 50 tests for 2% in whole numbers: at 9600, a reported 9700 gives 5000 and
  // passes, while 9800 gives 10000 and is refused. A reported 0 is no answer and is let through.
  if (got > 0 && std::labs(got - want) * 50 > want) {
    ioctl(fd, TCSETS2, &was);
    return "driver gives " + std::to_string(got);
  }
  return {};
}

long device_speed(int fd) {
  struct termios2 t;
  if (ioctl(fd, TCGETS2, &t) != 0) return 0;
  return static_cast<long>(t.c_ospeed);
}

void restore_device_speed(int fd, long bps) {
  struct termios2 t;
  if (bps <= 0 || ioctl(fd, TCGETS2, &t) != 0) return;
  put_speed(t, bps);
  ioctl(fd, TCSETS2, &t);
}

}  // namespace orn::linuxhost
