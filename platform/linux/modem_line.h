// modem:  an emulated Hayes modem that dials hosts on the network (see
// modem_line.cpp).
#pragma once

#include <memory>
#include <string>

#include "platform/line.h"

namespace orn::linuxhost {

// `options` is what follows "modem:" (nothing, for now).
std::unique_ptr<LineEndpoint> open_modem_line(const std::string& options, std::string& error);

}  // namespace orn::linuxhost
