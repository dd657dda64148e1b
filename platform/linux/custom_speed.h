// Any bit rate on a Linux serial device (termios2 with BOTHER), kept apart
// because <asm/termbits.h> cannot share a file with <termios.h>.
#pragma once

namespace orn::linuxhost {

// Sets input and output speed to `bps`; false when the driver refuses.
bool set_custom_speed(int fd, long bps);

}  // namespace orn::linuxhost
