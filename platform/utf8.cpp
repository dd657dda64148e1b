#include "platform/utf8.h"

#include <cstdint>

namespace orn {

namespace {

// The second byte's range for each lead byte keeps out overlong forms,
// surrogates and code points past U+10FFFF in one look.
struct Lead {
  uint8_t first, last;  // lead bytes
  uint8_t length;
  uint8_t second_lo, second_hi;
};

constexpr Lead kLeads[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

bool continuation(uint8_t c) { return (c & 0xC0) == 0x80; }

}  // namespace

size_t utf8_char_length(std::string_view s, size_t i) {
  if (i >= s.size()) return 0;
  auto c = static_cast<uint8_t>(s[i]);
  if (c < 0x80) return 1;
  for (const Lead& l : kLeads) {
    if (c < l.first || c > l.last) continue;
    if (i + l.length > s.size()) return 0;
    auto second = static_cast<uint8_t>(s[i + 1]);
    if (second < l.second_lo || second > l.second_hi) return 0;
    for (size_t k = 2; k < l.length; ++k)
      if (!continuation(static_cast<uint8_t>(s[i + k]))) return 0;
    return l.length;
  }
  return 0;
}

size_t utf8_cut(std::string_view s, size_t limit) {
  size_t end = 0;
  while (end < s.size()) {
    size_t n = utf8_char_length(s, end);
    if (n == 0) n = 1;
    if (end + n > limit) break;
    end += n;
  }
  return end;
}

}  // namespace orn
