// The two check sums computed bit by bit from their polynomials, apart from
// the engines' tables, so that a table wrong the same way in ORN's sender
// and receiver cannot pass a test that checks what ORN sent.
#pragma once

#include <cstdint>
#include <string_view>

namespace orn::test {

// CRC-16/XMODEM: polynomial x^16 + x^12 + x^5 + 1, start 0, no complement.
// Message bits enter at bit 0, most significant first, and two zero bytes
// follow the data, as in long division.
inline uint16_t reference_crc16(std::string_view data) {
  uint32_t reg = 0;
  auto feed = [&](uint8_t byte) {
    for (int i = 7; i >= 0; --i) {
      reg = (reg << 1) | ((byte >> i) & 1);
      if (reg & 0x10000) reg ^= 0x11021;
    }
  };
  for (char c : data) feed(static_cast<uint8_t>(c));
  feed(0);
  feed(0);
  return static_cast<uint16_t>(reg);
}

// CRC-32 as in V.42: polynomial 04C11DB7h taken bit-reversed (least
// significant bit first), start and final complement FFFFFFFFh.
inline uint32_t reference_crc32(std::string_view data) {
  uint32_t reg = 0xFFFFFFFFu;
  for (char c : data) {
    reg ^= static_cast<uint8_t>(c);
    for (int i = 0; i < 8; ++i) reg = (reg & 1) ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
  }
  return ~reg;
}

// CRC-16/KERMIT: the same polynomial taken bit-reversed (least
// significant bit first), start 0, no complement.
inline uint16_t reference_crc16_kermit(std::string_view data) {
  uint16_t reg = 0;
  for (char c : data) {
    reg ^= static_cast<uint8_t>(c);
    for (int i = 0; i < 8; ++i) reg = (reg & 1) ? (reg >> 1) ^ 0x8408 : reg >> 1;
  }
  return reg;
}

}  // namespace orn::test
