/*
 * Cuts a path after its last backslash, colon or slash: C:A.TXT gives A.TXT.
 */
#include "transfer/kermit/kermit_names.h"

#include "platform/ascii.h"

namespace orn::kermit {

std::string announced_name(const std::string& path) {
  size_t cut = path.find_last_of("\\:/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace orn::kermit
