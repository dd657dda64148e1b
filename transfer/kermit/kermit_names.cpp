/*
 * The sender cuts a path down to its F packet name; the receiver settles a received name's case
 * before opening the file.
 */
#include "transfer/kermit/kermit_names.h"

#include "platform/ascii.h"

namespace orn::kermit {

std::string announced_name(const std::string& path) {
  // A drive's colon cuts too: C:A.TXT gives A.TXT.
  size_t cut = path.find_last_of("\\:/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string local_case(std::string_view sent) {
  std::string name(sent);
  // One such byte keeps the whole name: README.txt stays, README.TXT becomes readme.txt.
  for (char c : name)
    if ((c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80) return name;
  for (char& c : name) c = ascii_lower(c);
  return name;
}

}  // namespace orn::kermit
