// The name a received file is stored under: the sender's directories
// dropped, cut to the 8.3 form, and never a name that leaves the current
// directory.
#pragma once

#include <string>

namespace orn::zm {

// Empty when the sender's name gives nothing safe to store.
std::string receive_name(const char* sent, bool has_info);

}  // namespace orn::zm
