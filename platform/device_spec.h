// A device SPEC may carry the line's speed and format after its path:
// "/dev/ttyUSB0,115200" or "/dev/ttyUSB0,115200,7E1".  The first comma
// after the path's last '/' starts them, so a directory may hold commas.
#pragma once

#include <string>
#include <string_view>

#include "platform/line.h"

namespace orn {

struct DeviceSpec {
  std::string path;
  long bps = 0;  // 0 when the SPEC names none
  bool has_format = false;
  LineFormat format;  // its speed is bps when one is named
};

// Why `spec` is no PATH[,BPS[,FORMAT]]; empty when it is one.
std::string parse_device_spec(std::string_view spec, DeviceSpec& out);
// "8N1": data bits 5 to 8, parity N, E, O, M or S, stop bits 1 or 2.
std::string parse_line_format(std::string_view text, LineFormat& f);
// The speeds a device line takes.
constexpr long kMinBps = 50, kMaxBps = 4000000;
// A speed in bits per second: digits only, kMinBps to kMaxBps.
std::string parse_bps(std::string_view text, long& bps);

}  // namespace orn
