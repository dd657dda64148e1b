// ASCII text helpers shared by the keyword readers (configuration,
// scripts, help topics), the dialer and Kermit: case folding that ignores
// the locale, and the caret notation of function keys, modem strings and
// scripts, where "^" and X stand for X AND 1Fh (a lower-case letter first
// made upper case).
#pragma once

#include <cstddef>
#include <cstdint>

namespace orn {

constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

inline void ascii_upper_in_place(char* s) {
  for (; *s; ++s) *s = ascii_upper(*s);
}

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
