// Pure encoders of what goes on the wire: binary and hex headers and data
// subpackets, ZDLE-escaped.  They write into a caller's buffer and keep
// only the escaping state (the last byte sent, for the rule that a CR
// after '@' is escaped), so tests and the fuzzer use them without a line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transfer/zmodem/zm_proto.h"

namespace orn::zm {

struct Escaper {
  bool escape_controls = false;
  uint8_t last_sent = 0;
};

// Room a subpacket of `n` bytes may need: every byte escaped, the end,
// four escaped check bytes and an XON.
constexpr size_t subpacket_room(size_t n) { return 2 * n + 2 + 8 + 1; }
constexpr size_t kHeaderRoom = 32;

// Appends `b`, escaped as needed; returns the bytes written (1 or 2).
size_t put_escaped(Escaper& e, uint8_t b, uint8_t* out);
size_t encode_binary_header(Escaper& e, int type, const Header& h, bool crc32, uint8_t* out);
size_t encode_hex_header(Escaper& e, int type, const Header& h, uint8_t* out);
size_t encode_subpacket(Escaper& e, const uint8_t* data, size_t n, uint8_t end, bool crc32,
                        uint8_t* out);

}  // namespace orn::zm
