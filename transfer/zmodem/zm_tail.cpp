#include "transfer/zmodem/zm_tail.h"

#include <cctype>

#include "platform/ascii.h"
#include "transfer/zmodem/zm_proto.h"

namespace orn::zm {
namespace {

// Steps over `count` bytes as the wire sends them (ZDLE and the byte it
// escapes count as one); false when the data ends first.
bool skip_escaped(const uint8_t* d, size_t n, size_t& at, int count) {
  for (; count > 0; --count) {
    if (at < n && d[at] == ZDLE) ++at;
    if (at >= n) return false;
    ++at;
  }
  return true;
}

// A hex header after its ZDLE 'B': 14 hex digits, CR, LF, and an XON.
bool skip_hex_header(const uint8_t* d, size_t n, size_t& at) {
  for (int i = 0; i < 14; ++i, ++at)
    if (at >= n || !std::isxdigit(d[at])) return false;
  if (at < n && d[at] == ascii::kCr) ++at;
  if (at < n && (d[at] & 0x7F) == ascii::kLf) ++at;
  if (at < n && d[at] == ascii::kXon) ++at;
  return true;
}

}  // namespace

size_t text_after_stream(const uint8_t* d, size_t n, bool crc32, bool sends_data) {
  size_t end = sends_data ? kNoUnitEnd : 0;
  size_t at = 0;
  while (at < n) {
    if (d[at++] != ZDLE) continue;
    if (at >= n) return kNoUnitEnd;
    uint8_t kind = d[at++];
    bool whole = true;
    if (kind >= ZCRCE && kind <= ZCRCW) {
      whole = skip_escaped(d, n, at, crc32 ? 4 : 2);
      if (whole && kind == ZCRCW && at < n && d[at] == ascii::kXon) ++at;
    } else if (kind == ZBIN || kind == ZBIN32) {
      whole = skip_escaped(d, n, at, kind == ZBIN ? 7 : 9);
    } else if (kind == ZHEX) {
      whole = skip_hex_header(d, n, at);
    } else if (kind == ZDLE || kind == ascii::kBs || kind == ascii::kDel) {
      // A cancel run and its backspaces.  A data sender's run may cut a
      // subpacket that goes on, so only a header peer's run is an end.
      if (kind == ZDLE) --at;
      while (kind != ZDLE && at < n && (d[at] == ascii::kBs || d[at] == ascii::kDel)) ++at;
      if (sends_data) continue;
    } else {
      // An escaped data byte: the subpacket goes on, so what follows is
      // data until its end comes.
      end = kNoUnitEnd;
      continue;
    }
    if (!whole) return kNoUnitEnd;
    end = at;
  }
  return end;
}

}  // namespace orn::zm
