// The session tools' program-wide records (capture file and buffer).
#pragma once

#include <cstdint>

namespace orn {

struct ToolsState {};

}  // namespace orn
