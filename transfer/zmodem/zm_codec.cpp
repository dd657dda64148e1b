/*
 * Turns header fields and data into wire bytes at `out` and returns how many were written. No room
 * is checked here: the caller's buffer must fit the worst case. Whether a CR is escaped depends on
 * the byte before it, so `last_sent` carries over between calls, and one Escaper must see the
 * frames in the order they are sent. Check bytes are computed over the unescaped bytes, then
 * encoded like them.
 */
#include "transfer/zmodem/zm_codec.h"

#include <array>

#include "platform/ascii.h"
#include "transfer/crc.h"

namespace orn::zm {

namespace {

// How a byte travels, without and with escaped controls: as it is,
// escaped, or escaped only after '@' (a CR, which some hosts would take
// with the '@' as a command).
enum Travel : uint8_t { kAsItIs, kEscaped, kEscapedAfterAt };

constexpr std::array<std::array<Travel, 256>, 2> travel_tables() {
  std::array<std::array<Travel, 256>, 2> t{};
  for (int b = 0; b < 256; ++b) {
    // ZDLE and the flow-control codes always travel escaped.
    bool always = b == ZDLE || b == 0x10 || b == ascii::kXon || b == ascii::kXoff || b == 0x90 ||
                  b == 0x91 || b == 0x93;
    // Bits 5 and 6 both clear: 0x00-0x1F and 0x80-0x9F.
    bool control = (b & 0x60) == 0;
    bool cr = (b & 0x7F) == ascii::kCr;
    t[0][b] = always ? kEscaped : cr ? kEscapedAfterAt : kAsItIs;
    t[1][b] = always || control ? kEscaped : kAsItIs;
  }
  return t;
}
constexpr auto kTravel = travel_tables();

// The mask drops the top bit, so 0xC0 counts as '@' too.
bool goes_escaped(Travel t, uint8_t last_sent) {
  return t == kEscaped || (t == kEscapedAfterAt && (last_sent & 0x7F) == '@');
}

size_t put_plain(Escaper& e, uint8_t b, uint8_t* out) {
  out[0] = b;
  e.last_sent = b;
  return 1;
}

constexpr char kHex[] = "0123456789abcdef";

size_t put_hex(Escaper& e, uint8_t b, uint8_t* out) {
  out[0] = static_cast<uint8_t>(kHex[b >> 4]);
  out[1] = static_cast<uint8_t>(kHex[b & 15]);
  e.last_sent = out[1];
  return 2;
}

}  // namespace

size_t put_escaped(Escaper& e, uint8_t b, uint8_t* out) {
  if (!goes_escaped(kTravel[e.escape_controls ? 1 : 0][b], e.last_sent))
    return put_plain(e, b, out);
  out[0] = ZDLE;
  // Flipping bit 6 sends XON (0x11) as 0x51; zdlread flips it back.
  out[1] = static_cast<uint8_t>(b ^ 0x40);
  e.last_sent = out[1];
  return 2;
}

size_t encode_binary_header(Escaper& e, int type, const Header& h, bool crc32, uint8_t* out) {
  size_t n = 0;
  n += put_plain(e, ZPAD, out + n);
  n += put_plain(e, ZDLE, out + n);
  n += put_plain(e, crc32 ? ZBIN32 : ZBIN, out + n);
  uint8_t raw[5] = {static_cast<uint8_t>(type), h.b[0], h.b[1], h.b[2], h.b[3]};
  for (uint8_t b : raw) n += put_escaped(e, b, out + n);
  if (crc32) {
    // Complemented and sent low byte first, so that a reader running CRC-32 over all nine bytes
    // ends at kCrc32Residue. The `orn::` is needed because the parameter hides the function.
    uint32_t c = ~orn::crc32(raw, 5);
    for (int i = 0; i < 4; ++i) n += put_escaped(e, static_cast<uint8_t>(c >> (8 * i)), out + n);
  } else {
    // High byte first: CRC-16 over the five bytes and these two then comes to 0, which is what the
    // reader tests.
    uint16_t c = crc16(raw, 5);
    n += put_escaped(e, static_cast<uint8_t>(c >> 8), out + n);
    n += put_escaped(e, static_cast<uint8_t>(c), out + n);
  }
  return n;
}

size_t encode_hex_header(Escaper& e, int type, const Header& h, uint8_t* out) {
  size_t n = 0;
  n += put_plain(e, ZPAD, out + n);
  n += put_plain(e, ZPAD, out + n);
  n += put_plain(e, ZDLE, out + n);
  n += put_plain(e, ZHEX, out + n);
  uint8_t raw[5] = {static_cast<uint8_t>(type), h.b[0], h.b[1], h.b[2], h.b[3]};
  for (uint8_t b : raw) n += put_hex(e, b, out + n);
  uint16_t c = crc16(raw, 5);
  n += put_hex(e, static_cast<uint8_t>(c >> 8), out + n);
  n += put_hex(e, static_cast<uint8_t>(c), out + n);
  n += put_plain(e, 0x0D, out + n);
  n += put_plain(e, 0x0A, out + n);
  if (type != ZFIN && type != ZACK) n += put_plain(e, ascii::kXon, out + n);
  return n;
}

size_t encode_subpacket(Escaper& e, const uint8_t* data, size_t len, uint8_t end, bool crc32,
                        uint8_t* out) {
  const Travel* travel = kTravel[e.escape_controls ? 1 : 0].data();
  // `last` is the byte as sent, not as read: without escaped controls '@', CR, CR goes out as 40
  // 18 4D 0D, the second CR plain because 4D precedes it.
  uint8_t last = e.last_sent;
  size_t n = 0;
  for (size_t i = 0; i < len; ++i) {
    uint8_t b = data[i];
    if (goes_escaped(travel[b], last)) {
      out[n++] = ZDLE;
      b ^= 0x40;
    }
    out[n++] = b;
    last = b;
  }
  e.last_sent = last;
  n += put_plain(e, ZDLE, out + n);
  n += put_plain(e, end, out + n);
  if (crc32) {
    // The end letter is part of the check, but the ZDLE before it is not; zrdata adds the letter
    // in the same place.
    uint32_t c = ~crc32_update(orn::crc32(data, len), end);
    for (int i = 0; i < 4; ++i) n += put_escaped(e, static_cast<uint8_t>(c >> (8 * i)), out + n);
  } else {
    uint16_t c = crc16_update(crc16(data, len), end);
    n += put_escaped(e, static_cast<uint8_t>(c >> 8), out + n);
    n += put_escaped(e, static_cast<uint8_t>(c), out + n);
  }
  if (end == ZCRCW) n += put_plain(e, ascii::kXon, out + n);
  return n;
}

}  // namespace orn::zm
