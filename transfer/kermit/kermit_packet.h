// Kermit packets as bytes: the three block checks, building a packet for
// the line and taking one apart.  Pure functions, no I/O.
//
// A packet on the line is padding, MARK (SOH), LEN, SEQ, TYPE, [LENX1
// LENX2 HCHECK], DATA, CHECK, EOL.  A packet whose data and check exceed 95
// bytes goes in the long form (LEN a space, the length in LENX1/LENX2).
// Checks cover LEN to the end of DATA; on a line with parity every byte
// counts with bit 7 cleared (`mask` 0x7F), otherwise all 8 bits (0xFF).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/ascii.h"

namespace orn::kermit {

constexpr uint8_t kMark = ascii::kSoh;
constexpr uint8_t tochar(int x) { return static_cast<uint8_t>(x + 32); }
constexpr int unchar(uint8_t c) { return c - 32; }
constexpr uint8_t ctl(uint8_t c) { return c ^ 64; }

// The longest extended packet either side can name (95 * 95 - 1), which
// this engine announces and receives (LEN to CHECK).  The raw buffer has
// slack: a sender that runs one byte over what was announced is common.
constexpr size_t kMaxReceive = 9024;
constexpr size_t kRawBuffer = kMaxReceive + 64;
// The longest packet it sends, and its send buffer (padding included).
constexpr size_t kMaxSend = 9024;
constexpr size_t kSendBuffer = kMaxSend + 16 + 94;

uint16_t crc16_kermit(const uint8_t* p, size_t n, uint8_t mask);
// Writes the 1, 2 or 3 check bytes of `type` over p[0..n) into `out`;
// returns their count.
size_t block_check(int type, const uint8_t* p, size_t n, uint8_t mask, uint8_t* out);
constexpr size_t check_length(int type) { return type == 2 ? 2 : type == 3 ? 3 : 1; }

struct Framing {
  int npad = 0;
  uint8_t padc = 0;
  uint8_t eol = 13;
  int check_type = 1;
  uint8_t mask = 0xFF;
};

// The whole packet, padding to EOL, into `out` (at least kSendBuffer
// bytes); returns its length, or 0 when the data is too long.
size_t build_packet(const Framing& f, char type, int seq, const uint8_t* data, size_t len,
                    uint8_t* out);

struct Packet {
  char type = 0;
  int seq = 0;
  const uint8_t* data = nullptr;  // points into the raw bytes
  size_t len = 0;
};

// Takes apart the bytes after MARK up to (not including) EOL.  False when
// the length or a check does not hold.
bool parse_packet(const uint8_t* raw, size_t n, int check_type, uint8_t mask, Packet& out);

}  // namespace orn::kermit
