// A Linux serial device's speed and format, set in one termios2 call:
// the rate by its B-constant where one exists, any other rate with BOTHER.
// Kept apart because <asm/termbits.h> cannot share a file with <termios.h>.
#pragma once

#include <string>

#include "platform/line.h"

namespace orn::linuxhost {

// Puts `f` on the device; when the driver refuses it, or runs at a rate
// more than 2% off, the device is left as it was and the reason returned.
// A device that has gone away gives no reason.
std::string set_device_format(int fd, const LineFormat& f);
// The output rate the device reports (TCGETS2), 0 when it says none.
long device_speed(int fd);
// Puts back a rate read with device_speed, which termios cannot carry
// when it has no B-constant.
void restore_device_speed(int fd, long bps);

}  // namespace orn::linuxhost
