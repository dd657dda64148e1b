// The name a sender announces for a file across the link; what a receiver
// stores it under is the received-file policy's (transfer/received_file.h).
#pragma once

#include <string>
#include <string_view>

namespace orn::kermit {

// The name sent in the F packet: the path without drive and directories,
// in its own case.
std::string announced_name(const std::string& path);
// A name as received, before the received-file policy: one in Kermit's
// normal form (upper case, no lower-case letter, nothing beyond ASCII)
// in lower case, as Kermit's own receivers store it here; any other as
// it came, since its case was chosen.
std::string local_case(std::string_view sent);

}  // namespace orn::kermit
