/*
 * Splits a phone entry at its first colon and copies text into fixed-width fields.
 */
#include "dialer/phone_entry.h"

#include <cstring>

namespace orn {

std::string entry_number(const char* entry) {
  const char* colon = std::strchr(entry, ':');
  return colon ? std::string(entry, colon) : std::string(entry);
}

std::string entry_digits(const char* entry) {
  std::string digits;
  for (const char* p = entry; *p && *p != ':'; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  return digits;
}

std::string entry_label(const char* entry) {
  const char* colon = std::strchr(entry, ':');
  if (!colon) return {};
  const char* p = colon + 1;
  while (*p && static_cast<unsigned char>(*p) <= 0x20) ++p;
  return p;
}

void copy_field(char* field, size_t cap, const std::string& text) {
  // One byte is kept for the NUL, so `cap` must be at least 1; a field of 8 takes at most 7
  // characters.
  size_t n = text.size() < cap - 1 ? text.size() : cap - 1;
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

}  // namespace orn
