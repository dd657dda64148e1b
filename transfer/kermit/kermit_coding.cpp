/*
 * Turns file bytes into Kermit data fields and back. The encoder works out a byte's whole code
 * before storing it, so the end of a field never parts a prefix from its byte. The decoder undoes
 * the prefixes, 8th-bit before control, and then the line ends.
 */
#include "transfer/kermit/kermit_coding.h"

#include "platform/ascii.h"
#include "transfer/kermit/kermit_packet.h"

namespace orn::kermit {

namespace {

// The encoded form of one byte: at most 4 bytes (a text LF as #M#J).
// `line_end`: a text CR before a LF, which the LF's CR LF stands for.
size_t encode_byte(const Coding& c, uint8_t b, bool line_end, uint8_t* e) {
  size_t k = 0;
  uint8_t low = b & 0x7F;
  bool newline = c.text && b == ascii::kLf;
  // The LF sends the CR for both, yet the CR still counts as consumed.
  if (line_end) return 0;
  // With '&' as `qbin`, 0x81 goes out as &#A.
  if (c.qbin && (b & 0x80)) {
    e[k++] = c.qbin;
    b = low;
  }
  if (low < 0x20 || low == 0x7F) {
    if (newline) {
      e[k++] = c.qctl;
      e[k++] = 'M';
    }
    e[k++] = c.qctl;
    e[k++] = ctl(b);
    return k;
  }
  if (low == c.qctl || (c.qbin && low == c.qbin)) e[k++] = c.qctl;
  e[k++] = b;
  return k;
}

}  // namespace

EncodeRun encode_data(const Coding& c, const uint8_t* in, size_t n, uint8_t* out, size_t have,
                      size_t limit) {
  EncodeRun r;
  uint8_t e[6];
  size_t o = have;
  for (; r.consumed < n; ++r.consumed) {
    size_t i = r.consumed;
    bool line_end = c.text && in[i] == ascii::kCr && i + 1 < n && in[i + 1] == ascii::kLf;
    size_t k = encode_byte(c, in[i], line_end, e);
    // Nothing of this byte is stored or consumed, so the next field can start with it.
    if (o + k >= limit) {
      r.full = true;
      break;
    }
    for (size_t i = 0; i < k; ++i) out[o++] = e[i];
  }
  r.produced = o - have;
  return r;
}

size_t decode_data(const Coding& c, const uint8_t* in, size_t n, uint8_t* out, bool* cr_held) {
  bool own = false;
  bool& cr = cr_held ? *cr_held : own;
  size_t o = 0;
  for (size_t i = 0; i < n; ++i) {
    uint8_t high = 0;
    uint8_t b = in[i];
    if (c.qbin && b == c.qbin) {
      if (++i >= n) break;
      high = 0x80;
      b = in[i];
    }
    if (b == '#') {
      if (++i >= n) break;
      b = in[i];
      uint8_t low = b & 0x7F;
      // Other bytes after '#' stand for themselves: #M is a CR, ## a plain '#'.
      if (low == 0x3F || (low >= 0x40 && low <= 0x5F)) b = ctl(b);
    }
    b |= high;
    if (!c.text) {
      out[o++] = b;
      continue;
    }
    // The held CR ended no line, so it is written after all: CR CR LF becomes CR LF.
    if (cr && b != ascii::kLf) out[o++] = ascii::kCr;
    cr = b == ascii::kCr;
    if (!cr) out[o++] = b;
  }
  if (cr && !cr_held) {
    out[o++] = ascii::kCr;
    cr = false;
  }
  return o;
}

}  // namespace orn::kermit
