#include "transfer/kermit/kermit_tail.h"

#include "platform/ascii.h"
#include "transfer/kermit/kermit_packet.h"

namespace orn::kermit {

size_t text_after_packets(const uint8_t* d, size_t n) {
  size_t mark = n;
  for (size_t i = n; i-- > 0;)
    if (d[i] == kMark) {
      mark = i;
      break;
    }
  // The drain starts where a packet ended, so with no packet after it
  // all of it is the peer's text.
  if (mark == n) return 0;
  if (mark + 1 >= n) return kNoUnitEnd;
  // LEN counts what follows it; a blank LEN marks a long packet, whose
  // length follows in two digits and a header check.
  int len = d[mark + 1] - ascii::kSpace;
  size_t end = 0;
  if (len >= 3) {
    end = mark + 2 + len;
  } else if (len == 0 && mark + 6 < n && d[mark + 4] >= ascii::kSpace &&
             d[mark + 5] >= ascii::kSpace) {
    end = mark + 7 + (d[mark + 4] - ascii::kSpace) * 95 + (d[mark + 5] - ascii::kSpace);
  } else {
    return kNoUnitEnd;
  }
  if (end > n) return kNoUnitEnd;
  if (end < n && d[end] == ascii::kCr) ++end;
  return end;
}

}  // namespace orn::kermit
