#include "platform/linux/lines.h"

#include "platform/linux/modem_line.h"

namespace orn::linuxhost {

namespace {

struct LineKind {
  const char* prefix;
  std::unique_ptr<LineEndpoint> (*open)(const std::string& rest, std::string& error);
  const char* needs;  // the error when nothing follows the prefix; null: may be empty
};

// Anything else is a device path.
constexpr LineKind kKinds[] = {
    {"modem:", &open_modem_line, nullptr},
    {"tcp:", &open_tcp_line, "tcp: needs HOST:PORT"},
    {"exec:", &open_exec_line, "exec: needs a command"},
};

}  // namespace

std::unique_ptr<LineEndpoint> open_line(const std::string& spec, std::string& error) {
  for (const LineKind& k : kKinds) {
    std::string prefix = k.prefix;
    if (spec.rfind(prefix, 0) != 0) continue;
    if (spec.size() == prefix.size() && k.needs) {
      error = k.needs;
      return nullptr;
    }
    return k.open(spec.substr(prefix.size()), error);
  }
  if (spec.empty()) {
    error = "no line named (a device path, tcp:HOST:PORT or exec:COMMAND)";
    return nullptr;
  }
  return open_device_line(spec, error);
}

}  // namespace orn::linuxhost
