// The check sums (XMODEM's and Kermit's CRC-16, CRC-32) against their catalogue values, and the
// tables against the bit-by-bit reference for every byte value and a long run, so a wrong table
// entry shows here and not only as a peer refusing every block.
#include "transfer/crc.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/transfer/reference_crc.h"
#include "transfer/kermit/kermit_packet.h"

namespace orn {
namespace {

const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

std::string random_bytes(size_t n, unsigned seed) {
  std::string s(n, '\0');
  std::mt19937 rng(seed);
  for (char& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

uint16_t table_crc16(const std::string& s) { return crc16(bytes(s), s.size()); }
uint32_t table_crc32(const std::string& s) { return ~crc32(bytes(s), s.size()); }
uint16_t table_kermit(const std::string& s, uint8_t mask = 0xFF) {
  return kermit::crc16_kermit(bytes(s), s.size(), mask);
}

TEST(Crc, CatalogueValues) {
  struct Case {
    const char* in;
    uint16_t crc16;
    uint32_t crc32;
  } cases[] = {
      {"", 0x0000, 0x00000000u},
      {"a", 0x7C87, 0xE8B7BE43u},
      {"123456789", 0x31C3, 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0xF0C8, 0x414FA339u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.in + "\"");
    EXPECT_EQ(table_crc16(c.in), c.crc16);
    EXPECT_EQ(table_crc32(c.in), c.crc32);
    EXPECT_EQ(test::reference_crc16(c.in), c.crc16);
    EXPECT_EQ(test::reference_crc32(c.in), c.crc32);
  }
  EXPECT_EQ(test::reference_crc16_kermit("123456789"), 0x2189);
  EXPECT_EQ(table_kermit("123456789"), 0x2189);
}

TEST(Crc, TablesAgreeWithTheReferenceForEveryByte) {
  for (int b = 0; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    EXPECT_EQ(table_crc16(one), test::reference_crc16(one)) << "byte " << b;
    EXPECT_EQ(table_crc32(one), test::reference_crc32(one)) << "byte " << b;
    EXPECT_EQ(table_kermit(one), test::reference_crc16_kermit(one)) << "byte " << b;
  }
  const std::string run = random_bytes(70000, 3);
  EXPECT_EQ(table_crc16(run), test::reference_crc16(run));
  EXPECT_EQ(table_crc32(run), test::reference_crc32(run));
  EXPECT_EQ(table_kermit(run), test::reference_crc16_kermit(run));
  // With parity on the line, Kermit's check leaves bit 7 out.
  std::string seven = run;
  for (char& c : seven) c = static_cast<char>(c & 0x7F);
  EXPECT_EQ(table_kermit(run, 0x7F), test::reference_crc16_kermit(seven));
  // CRC-32 takes eight bytes a step: every length and start around that.
  for (size_t at = 0; at < 8; ++at)
    for (size_t len = 0; len < 40; ++len) {
      std::string part = run.substr(at, len);
      EXPECT_EQ(table_crc32(part), test::reference_crc32(part)) << at << " " << len;
    }
}

// A block is checked as it arrives: byte by byte, or in pieces carrying
// the register, must give what the whole block gives.
TEST(Crc, IncrementalFormsGiveTheWholeBlocksValue) {
  const std::string s = "123456789";
  uint16_t r16 = 0;
  uint32_t r32 = 0xFFFFFFFFu;
  for (char c : s) {
    r16 = crc16_update(r16, static_cast<uint8_t>(c));
    r32 = crc32_update(r32, static_cast<uint8_t>(c));
  }
  EXPECT_EQ(r16, 0x31C3);
  EXPECT_EQ(~r32, 0xCBF43926u);
  for (size_t cut = 0; cut <= s.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    EXPECT_EQ(crc16(bytes(s) + cut, s.size() - cut, crc16(bytes(s), cut)), 0x31C3);
    EXPECT_EQ(~crc32(bytes(s) + cut, s.size() - cut, crc32(bytes(s), cut)), 0xCBF43926u);
  }
}

// Receivers run the register over the check bytes too: CRC-16 sent high
// byte first leaves zero, CRC-32 sent complemented low byte first leaves
// the fixed residue.
TEST(Crc, DataFollowedByItsCheckLeavesTheResidue) {
  for (const std::string& s : {std::string(), std::string("123456789"), random_bytes(1024, 9)}) {
    SCOPED_TRACE(s.size());
    uint16_t c16 = table_crc16(s);
    std::string with16 = s + static_cast<char>(c16 >> 8) + static_cast<char>(c16 & 0xFF);
    EXPECT_EQ(table_crc16(with16), 0);
    uint32_t c32 = table_crc32(s);
    std::string with32 = s;
    for (int k = 0; k < 4; ++k) with32 += static_cast<char>((c32 >> (8 * k)) & 0xFF);
    EXPECT_EQ(crc32(bytes(with32), with32.size()), kCrc32Residue);
  }
}

}  // namespace
}  // namespace orn
