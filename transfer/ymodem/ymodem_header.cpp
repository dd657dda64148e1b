/*
 * Packs a file's name, length and time into block 0 and reads them back. Both directions share one
 * layout: name, NUL, decimal length, space, octal time, then zeros.
 */
#include "transfer/ymodem/ymodem_header.h"

#include <cstdio>
#include <cstring>

namespace orn::ymodem {

namespace {

// Longer digit runs stop adding: the value stays far from overflow.
constexpr long kNumberLimit = 1L << 48;

std::string last_component(const std::string& path) {
  size_t cut = path.find_last_of("/\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

size_t build_header(uint8_t* block, const std::string& path, long length, long mtime) {
  std::memset(block, 0, 1024);
  std::string name = last_component(path);
  char numbers[48];
  int k = std::snprintf(numbers, sizeof numbers, "%ld %lo", length, mtime);
  size_t room = 1024 - 2 - static_cast<size_t>(k);
  // The name gives way so that its NUL, the numbers and a final NUL fit in 1024 bytes.
  if (name.size() > room) name.resize(room);
  std::memcpy(block, name.data(), name.size());
  std::memcpy(block + name.size() + 1, numbers, static_cast<size_t>(k));
  size_t last = name.size() + 1 + static_cast<size_t>(k);
  // "A.TXT" with "1000 0" ends at 5 + 1 + 6 = 12, so 128 bytes are enough.
  return last <= 128 ? 128 : 1024;
}

Header parse_header(const uint8_t* block, size_t size) {
  Header h;
  size_t i = 0;
  while (i < size && block[i]) h.name += static_cast<char>(block[i++]);
  if (h.name.empty()) {
    h.end = true;
    return h;
  }
  ++i;
  for (; i < size && block[i] >= '0' && block[i] <= '9'; ++i)
    if (h.length < kNumberLimit) h.length = h.length * 10 + (block[i] - '0');
  // Steps over the space; a missing time stays 0, as the loop stops at once on a NUL.
  ++i;
  for (; i < size && block[i] >= '0' && block[i] <= '7'; ++i)
    if (h.mtime < kNumberLimit) h.mtime = h.mtime * 8 + (block[i] - '0');
  return h;
}

}  // namespace orn::ymodem
