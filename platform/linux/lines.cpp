#include "platform/linux/lines.h"

#include "platform/linux/modem_line.h"

namespace orn::linuxhost {

std::unique_ptr<LineEndpoint> open_line(const std::string& spec, std::string& error) {
  if (spec.rfind("modem:", 0) == 0) return open_modem_line(spec.substr(6), error);
  if (spec.rfind("tcp:", 0) == 0) return open_tcp_line(spec.substr(4), error);
  if (spec.rfind("exec:", 0) == 0) {
    if (spec.size() == 5) {
      error = "exec: needs a command";
      return nullptr;
    }
    return open_exec_line(spec.substr(5), error);
  }
  if (spec.empty()) {
    error = "no line named (a device path, tcp:HOST:PORT or exec:COMMAND)";
    return nullptr;
  }
  return open_device_line(spec, error);
}

}  // namespace orn::linuxhost
