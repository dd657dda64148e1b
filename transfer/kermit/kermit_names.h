// The name a sender announces for a file across the link; what a receiver
// stores it under is the received-file policy's (transfer/received_file.h).
#pragma once

#include <string>

namespace orn::kermit {

// The name sent in the F packet: the path without drive and directories,
// in its own case.
std::string announced_name(const std::string& path);

}  // namespace orn::kermit
