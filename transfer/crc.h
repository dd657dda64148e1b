// The check sums of the block and frame protocols: CRC-16/XMODEM (polynomial 0x1021,
// start 0) and the CRC-32 of V.42 (reflected 0xEDB88320, start and final
// complement 0xFFFFFFFF), both from 256-entry tables.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orn {

uint16_t crc16_update(uint16_t crc, uint8_t b);
uint16_t crc16(const uint8_t* data, size_t n, uint16_t crc = 0);
// The register without the final complement: start with 0xFFFFFFFF.
uint32_t crc32_update(uint32_t crc, uint8_t b);
uint32_t crc32(const uint8_t* data, size_t n, uint32_t crc = 0xFFFFFFFFu);
// What the register holds after the data and its own four check bytes.
constexpr uint32_t kCrc32Residue = 0xDEBB20E3u;

}  // namespace orn
