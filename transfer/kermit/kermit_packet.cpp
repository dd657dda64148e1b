/*
 * Frames data for the line and validates received bytes, with block_check serving both directions
 * so that they cover the same span. Building writes into the caller's buffer and computes each
 * check over the bytes just placed there. Parsing proves the lengths before it reads the check,
 * and fills the result only once that matches.
 */
#include "transfer/kermit/kermit_packet.h"

#include <array>
#include <cstring>

namespace orn::kermit {

namespace {

uint8_t type1(const uint8_t* p, size_t n, uint8_t mask) {
  unsigned s = 0;
  for (size_t i = 0; i < n; ++i) s += p[i] & mask;
  // Folds bits 6 and 7 into the low six: a sum of 193 gives 193 + 3 = 196, then 4.
  return static_cast<uint8_t>((s + ((s & 0xC0) >> 6)) & 0x3F);
}

// A byte at a time: the CRC's two nibble steps (low nibble first), done
// once per value.
constexpr std::array<uint16_t, 256> crc16_kermit_table() {
  std::array<uint16_t, 256> t{};
  for (unsigned c = 0; c < 256; ++c) {
    unsigned crc = 0;
    unsigned q = (crc ^ c) & 0x0F;
    // The multiplier's set bits lie far enough apart that a nibble's shifted copies don't overlap,
    // so the product equals their XOR.
    crc = (crc >> 4) ^ (q * 0x1081);
    q = (crc ^ (c >> 4)) & 0x0F;
    crc = (crc >> 4) ^ (q * 0x1081);
    t[c] = static_cast<uint16_t>(crc);
  }
  return t;
}
constexpr auto kCrc16Kermit = crc16_kermit_table();

}  // namespace

uint16_t crc16_kermit(const uint8_t* p, size_t n, uint8_t mask) {
  unsigned crc = 0;
  for (size_t i = 0; i < n; ++i) crc = (crc >> 8) ^ kCrc16Kermit[(crc ^ (p[i] & mask)) & 0xFF];
  return static_cast<uint16_t>(crc);
}

size_t block_check(int type, const uint8_t* p, size_t n, uint8_t mask, uint8_t* out) {
  if (type == 2) {
    unsigned s = 0;
    for (size_t i = 0; i < n; ++i) s += p[i] & mask;
    s &= 0x0FFF;
    out[0] = tochar((s >> 6) & 0x3F);
    out[1] = tochar(s & 0x3F);
    return 2;
  }
  if (type == 3) {
    unsigned crc = crc16_kermit(p, n, mask);
    // Sixteen bits go as 4, 6 and 6 to stay printable: 0x1234 gives 1, 8 and 52.
    out[0] = tochar((crc >> 12) & 0x0F);
    out[1] = tochar((crc >> 6) & 0x3F);
    out[2] = tochar(crc & 0x3F);
    return 3;
  }
  out[0] = tochar(type1(p, n, mask));
  return 1;
}

size_t build_packet(const Framing& f, char type, int seq, const uint8_t* data, size_t len,
                    uint8_t* out) {
  size_t chk = check_length(f.check_type);
  if (len + chk > kMaxSend) return 0;
  size_t o = 0;
  for (int i = 0; i < f.npad; ++i) out[o++] = f.padc;
  out[o++] = kMark;
  size_t start = o;
  // A short LEN also counts SEQ and TYPE and stops at 94. With a type 3 check, 89 data bytes still
  // fit; 90 take the long form.
  if (len + chk + 2 > 94) {
    size_t x = len + chk;
    out[o++] = tochar(0);
    out[o++] = tochar(seq & 63);
    out[o++] = static_cast<uint8_t>(type);
    out[o++] = tochar(static_cast<int>(x / 95));
    out[o++] = tochar(static_cast<int>(x % 95));
    // The header check is type 1 whatever the packet's own check type is.
    out[o] = tochar(type1(out + start, 5, f.mask));
    ++o;
  } else {
    out[o++] = tochar(static_cast<int>(len + chk + 2));
    out[o++] = tochar(seq & 63);
    out[o++] = static_cast<uint8_t>(type);
  }
  if (len) std::memcpy(out + o, data, len);
  o += len;
  o += block_check(f.check_type, out + start, o - start, f.mask, out + o);
  out[o++] = f.eol;
  return o;
}

bool parse_packet(const uint8_t* raw, size_t n, int check_type, uint8_t mask, Packet& out) {
  size_t chk = check_length(check_type);
  if (n < 3) return false;
  int len = unchar(raw[0]);
  size_t header, total;
  if (len == 0) {
    // The extended length is used only after its header check holds.
    if (n < 6 || tochar(type1(raw, 5, mask)) != raw[5]) return false;
    size_t x = static_cast<size_t>(unchar(raw[3])) * 95 + unchar(raw[4]);
    // Bytes below a space give negative digits, which the cast would turn into huge lengths.
    if (unchar(raw[3]) < 0 || unchar(raw[4]) < 0 || x < chk) return false;
    header = 6;
    total = header + x;
  } else {
    if (len < 3) return false;
    header = 3;
    total = 1 + static_cast<size_t>(len);
  }
  // Keeps the subtractions below from wrapping and the check inside `raw`; extra bytes after the
  // packet are tolerated.
  if (total < header + chk || total > n) return false;
  uint8_t want[3];
  block_check(check_type, raw, total - chk, mask, want);
  if (std::memcmp(want, raw + total - chk, chk) != 0) return false;
  out.type = static_cast<char>(raw[2]);
  out.seq = unchar(raw[1]) & 63;
  out.data = raw + header;
  out.len = total - chk - header;
  return true;
}

}  // namespace orn::kermit
