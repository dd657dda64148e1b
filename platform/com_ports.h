// The I/O bases of the two serial ports, COM1 and COM2: what the session
// settings store as the port, and where the UART register files answer.
#pragma once

#include <cstdint>

namespace orn {

constexpr uint16_t kCom1Base = 0x3F8;
constexpr uint16_t kCom2Base = 0x2F8;

}  // namespace orn
