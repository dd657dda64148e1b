#include "transfer/kermit/kermit_attributes.h"

#include "transfer/kermit/kermit_packet.h"

namespace orn::kermit {

namespace {

// A decimal value, or -1 when it is empty, not all digits or too long.
long decimal(const uint8_t* p, size_t n) {
  if (n == 0 || n > 15) return -1;
  long v = 0;
  for (size_t i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return -1;
    v = v * 10 + (p[i] - '0');
  }
  return v;
}

}  // namespace

long attribute_length(const uint8_t* a, size_t n) {
  long bytes = -1, kilobytes = -1;
  size_t i = 0;
  while (i + 2 <= n) {
    uint8_t tag = a[i];
    int len = unchar(a[i + 1]);
    if (len < 0 || i + 2 + static_cast<size_t>(len) > n) break;
    const uint8_t* value = a + i + 2;
    if (tag == '1') bytes = decimal(value, static_cast<size_t>(len));
    if (tag == '!') kilobytes = decimal(value, static_cast<size_t>(len));
    i += 2 + static_cast<size_t>(len);
  }
  if (bytes >= 0) return bytes;
  return kilobytes >= 0 ? kilobytes * 1024 : -1;
}

}  // namespace orn::kermit
