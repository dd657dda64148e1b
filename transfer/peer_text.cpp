#include "transfer/peer_text.h"

#include "platform/ascii.h"

namespace orn {

namespace {

// The length of the well-formed UTF-8 sequence at `d`, or 0.  A stray
// byte above 7Fh is far likelier the rest of a binary stream than text.
size_t utf8_length(const uint8_t* d, size_t n) {
  size_t len = d[0] >= 0xF0 ? 4 : d[0] >= 0xE0 ? 3 : d[0] >= 0xC2 ? 2 : 0;
  if (len == 0 || len > n || d[0] > 0xF4) return 0;
  for (size_t i = 1; i < len; ++i)
    if ((d[i] & 0xC0) != 0x80) return 0;
  return len;
}

}  // namespace

bool is_terminal_text(const uint8_t* data, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = data[i];
    if (b >= 0x80) {
      size_t len = utf8_length(data + i, n - i);
      if (len == 0) return false;
      i += len - 1;
      continue;
    }
    if (b >= 0x20 && b != ascii::kDel) continue;
    switch (b) {
      case ascii::kCr:
      case ascii::kLf:
      case ascii::kBs:
      case ascii::kHt:
      case ascii::kBel:
      case ascii::kEsc:
        continue;
      default:
        return false;
    }
  }
  return true;
}

size_t text_tail_start(const uint8_t* data, size_t n) {
  constexpr size_t kLongest = 512;
  size_t from = n > kLongest ? n - kLongest : 0;
  for (size_t p = from; p < n; ++p) {
    uint8_t b = data[p];
    if (b != ascii::kEsc && b != ascii::kCr && b != ascii::kLf) continue;
    if (is_terminal_text(data + p, n - p)) return p;
  }
  return n;
}

}  // namespace orn
