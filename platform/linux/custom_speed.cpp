/*
 * Changes a serial device's speed and leaves its other settings as read.
 */
#include "platform/linux/custom_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace orn::linuxhost {

bool set_custom_speed(int fd, long bps) {
  struct termios2 t;
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  // The input rate has its own bits, IBSHIFT above the output ones.
  t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = static_cast<speed_t>(bps);
  t.c_ospeed = static_cast<speed_t>(bps);
  return ioctl(fd, TCSETS2, &t) == 0;
}

}  // namespace orn::linuxhost
