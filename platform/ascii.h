// ASCII shared by the whole house: the control codes by name, case
// folding that ignores the locale, and the caret notation of function
// keys, modem strings and scripts, where "^" and X stand for X AND 1Fh (a
// lower-case letter first made upper case).
#pragma once

#include <cstddef>
#include <cstdint>

namespace orn {

// The control codes as bytes on the line; keys::kEsc and its neighbours
// (platform/key_codes.h) are the keys.  The protocols' own names for the
// same bytes (ZMODEM's ZDLE) are theirs.
namespace ascii {
constexpr uint8_t kNul = 0x00, kSoh = 0x01, kStx = 0x02, kEtx = 0x03, kEot = 0x04, kEnq = 0x05,
                  kAck = 0x06, kBel = 0x07, kBs = 0x08, kHt = 0x09, kLf = 0x0A, kVt = 0x0B,
                  kFf = 0x0C, kCr = 0x0D, kSo = 0x0E, kSi = 0x0F;
constexpr uint8_t kDle = 0x10, kXon = 0x11 /* DC1 */, kDc2 = 0x12, kXoff = 0x13 /* DC3 */,
                  kDc4 = 0x14, kNak = 0x15, kSyn = 0x16, kEtb = 0x17, kCan = 0x18, kEm = 0x19,
                  kSub = 0x1A, kEsc = 0x1B, kFs = 0x1C, kGs = 0x1D, kRs = 0x1E, kUs = 0x1F;
constexpr uint8_t kSpace = 0x20, kDel = 0x7F;
}  // namespace ascii

constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Compares like strcmp, ignoring ASCII case.
inline int ascii_compare_nocase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = ascii_upper(*a), y = ascii_upper(*b);
    if (x != y || x == 0) return static_cast<unsigned char>(x) - static_cast<unsigned char>(y);
  }
}

inline bool ascii_equal_nocase(const char* a, const char* b) {
  return ascii_compare_nocase(a, b) == 0;
}

// The control code that "^" followed by `x` stands for.
constexpr uint8_t caret_code(char x) { return static_cast<uint8_t>(ascii_upper(x)) & 0x1F; }

// Decodes the caret notation of `text` into `out` (at most `cap` - 1
// bytes, NUL-terminated; the result may hold NULs, so the length is
// returned).  A caret at the very end stands for NUL and ends the text.
inline size_t caret_decode(const char* text, uint8_t* out, size_t cap) {
  size_t n = 0;
  if (cap == 0) return 0;
  for (const char* p = text; *p && n + 1 < cap; ++p) {
    if (*p != '^') {
      out[n++] = static_cast<uint8_t>(*p);
      continue;
    }
    if (*++p == 0) {
      out[n++] = 0;
      break;
    }
    out[n++] = caret_code(*p);
  }
  out[n] = 0;
  return n;
}

}  // namespace orn
