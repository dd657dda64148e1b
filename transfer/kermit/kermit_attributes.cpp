/*
 * Reads and writes the tagged entries of a Kermit attribute field. The readers step from entry to
 * entry to find a tag and give -1 when no usable value turns up. The builder appends its entries
 * one after another, passing the running offset along.
 */
#include "transfer/kermit/kermit_attributes.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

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

// The value of the last entry tagged `tag` that lies whole in the field.
bool find_tag(const uint8_t* a, size_t n, uint8_t tag, const uint8_t*& value, size_t& len) {
  bool found = false;
  size_t i = 0;
  while (i + 2 <= n) {
    int l = unchar(a[i + 1]);
    // An entry whose length runs past the field ends the scan, but a match found earlier stands.
    // In "1%12345" the '%' means 5, so the value is 12345 and the step is 7.
    if (l < 0 || i + 2 + static_cast<size_t>(l) > n) break;
    if (a[i] == tag) {
      value = a + i + 2;
      len = static_cast<size_t>(l);
      found = true;
    }
    i += 2 + static_cast<size_t>(l);
  }
  return found;
}

long tagged_decimal(const uint8_t* a, size_t n, uint8_t tag) {
  const uint8_t* v = nullptr;
  size_t len = 0;
  return find_tag(a, n, tag, v, len) ? decimal(v, len) : -1;
}

}  // namespace

long attribute_length(const uint8_t* a, size_t n) {
  // The byte count is exact and goes first; a malformed one falls back to kilobytes, where 3 gives
  // 3072.
  long bytes = tagged_decimal(a, n, '1');
  if (bytes >= 0) return bytes;
  long kilobytes = tagged_decimal(a, n, '!');
  return kilobytes >= 0 ? kilobytes * 1024 : -1;
}

long attribute_date(const uint8_t* a, size_t n) {
  const uint8_t* v = nullptr;
  size_t len = 0;
  if (!find_tag(a, n, '#', v, len)) return -1;
  std::string s(reinterpret_cast<const char*>(v), len);
  size_t space = s.find(' ');
  std::string day = s.substr(0, space);
  // std::stoi below throws on text without digits, so the day must be all digits first.
  if ((day.size() != 6 && day.size() != 8) || decimal(v, day.size()) < 0) return -1;
  std::tm t{};
  int year = std::stoi(day.substr(0, day.size() - 4));
  // Two-digit years run from 1970 to 2069: 69 is 2069, 70 is 1970.
  if (day.size() == 6) year += year < 70 ? 2000 : 1900;
  t.tm_year = year - 1900;
  t.tm_mon = std::stoi(day.substr(day.size() - 4, 2)) - 1;
  t.tm_mday = std::stoi(day.substr(day.size() - 2));
  if (space != std::string::npos &&
      std::sscanf(s.c_str() + space + 1, "%d:%d:%d", &t.tm_hour, &t.tm_min, &t.tm_sec) < 2)
    return -1;
  if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday < 1 || t.tm_mday > 31 || t.tm_hour > 23 ||
      t.tm_min > 59 || t.tm_sec > 60)
    return -1;
  // Lets mktime work out whether daylight saving time applied on that day.
  t.tm_isdst = -1;
  std::time_t when = std::mktime(&t);
  return when == static_cast<std::time_t>(-1) ? -1 : static_cast<long>(when);
}

namespace {

// The caller must leave room in `out`, and the value's size has to fit the one length character.
size_t put(uint8_t* out, size_t o, char tag, const std::string& value) {
  out[o++] = static_cast<uint8_t>(tag);
  out[o++] = tochar(static_cast<int>(value.size()));
  std::memcpy(out + o, value.data(), value.size());
  return o + value.size();
}

}  // namespace

size_t build_attributes(bool text, long size, long mtime, uint8_t out[kAttributesLength]) {
  size_t o = put(out, 0, '"', text ? "AMJ" : "B8");
  if (mtime >= 0) {
    std::time_t when = static_cast<std::time_t>(mtime);
    std::tm t{};
    char date[32];
    if (localtime_r(&when, &t) && std::strftime(date, sizeof date, "%Y%m%d %H:%M:%S", &t))
      o = put(out, o, '#', date);
  }
  if (size >= 0) {
    // Rounded up, so 1025 bytes are told as 2 kilobytes and an empty file as 0.
    o = put(out, o, '!', std::to_string((size + 1023) / 1024));
    o = put(out, o, '1', std::to_string(size));
  }
  return o;
}

}  // namespace orn::kermit
