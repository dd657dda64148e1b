/*
 * Computes both check sums from tables built at compile time. CRC-16 works from the high end of
 * its register, a byte at a time; CRC-32 works from the low end, eight bytes per round and then
 * singly. A returned register can be passed back in to carry on over further data, since neither
 * function complements it.
 */
#include "transfer/crc.h"

#include <array>

namespace orn {

namespace {

constexpr std::array<uint16_t, 256> make_crc16_table() {
  std::array<uint16_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    uint16_t c = static_cast<uint16_t>(i << 8);
    // Entry 1 starts as 0x0100; seven shifts bring its bit to 0x8000, and the eighth drops it and
    // leaves 0x1021.
    for (int k = 0; k < 8; ++k)
      c = (c & 0x8000) ? static_cast<uint16_t>((c << 1) ^ 0x1021) : c << 1;
    t[i] = c;
  }
  return t;
}

constexpr std::array<uint32_t, 256> make_crc32_table() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[i] = c;
  }
  return t;
}

// Eight tables, each the one before moved on by a zero byte, so that eight
// bytes cost eight lookups and no dependent shifts between them.
using Crc32Slices = std::array<std::array<uint32_t, 256>, 8>;
constexpr Crc32Slices make_crc32_slices() {
  Crc32Slices t{};
  t[0] = make_crc32_table();
  for (int k = 1; k < 8; ++k)
    for (int i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}

constexpr auto kCrc16 = make_crc16_table();
constexpr auto kCrc32Slices = make_crc32_slices();
constexpr const auto& kCrc32 = kCrc32Slices[0];
static_assert(kCrc16[1] == 0x1021 && kCrc16[255] == 0x1EF0);
static_assert(kCrc32[1] == 0x77073096u && kCrc32[255] == 0x2D02EF8Du);

}  // namespace

uint16_t crc16_update(uint16_t crc, uint8_t b) {
  return static_cast<uint16_t>(kCrc16[(crc >> 8) ^ b] ^ (crc << 8));
}

uint16_t crc16(const uint8_t* data, size_t n, uint16_t crc) {
  for (size_t i = 0; i < n; ++i) crc = crc16_update(crc, data[i]);
  return crc;
}

uint32_t crc32_update(uint32_t crc, uint8_t b) { return kCrc32[(crc ^ b) & 0xFF] ^ (crc >> 8); }

uint32_t crc32(const uint8_t* data, size_t n, uint32_t crc) {
  const auto& t = kCrc32Slices;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    // Assembled by shifts, so the host's byte order does not matter.
    uint32_t lo = crc ^ (data[i] | data[i + 1] << 8 | data[i + 2] << 16 |
                         static_cast<uint32_t>(data[i + 3]) << 24);
    // A byte with seven more after it in the group needs t[7], the last one t[0].
    crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
          t[3][data[i + 4]] ^ t[2][data[i + 5]] ^ t[1][data[i + 6]] ^ t[0][data[i + 7]];
  }
  for (; i < n; ++i) crc = crc32_update(crc, data[i]);
  return crc;
}

}  // namespace orn
