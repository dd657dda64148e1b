// The Linux host's line kinds.  Anything no prefix claims is a device path.
#include "platform/line_kinds.h"
#include "platform/linux/lines.h"

namespace orn {

namespace {

using namespace linuxhost;

// LinuxHost::line_comes_back reads an empty prefix as a device path, the one kind that names the
// same thing again after going away, so no other row may leave its prefix empty. The exec: and
// modem: rows add a second opener because theirs also takes LineOptions, such as utf8 for the
// program's locale.
constexpr LineKind kKinds[] = {
    {"", "a device path", "a serial device or a pty end (/dev/ttyUSB0,115200,8N1)", false,
     &check_device_spec, &open_device_line},
    {"tcp:", "tcp:HOST:PORT", "a raw TCP connection", false, &check_tcp_spec, &open_tcp_line},
    {"telnet:", "telnet:HOST[:PORT]", "a telnet connection (port 23 when none is named)", false,
     &check_telnet_spec, &open_telnet_line},
    {"exec:", "exec:COMMAND", "COMMAND run on a new pseudo-terminal", true, &check_exec_spec,
     &open_exec_line, &open_exec_line_with},
    {"modem:", "modem:", "a Hayes modem dialling the numbers of ORN_MODEM_DIRECTORY", false,
     &check_modem_spec, &open_modem_line, &open_modem_line_with},
};

}  // namespace

// The span points into a constant array of static storage, so callers may keep it and own nothing.
std::span<const LineKind> line_kinds() { return kKinds; }

}  // namespace orn
