// File data in Kermit data fields: control prefixing, 8th-bit prefixing
// and the text-mode line ends (a CR is dropped, a LF travels as the pair
// #M#J and is written back as CR LF).  Pure functions, no I/O.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orn::kermit {

struct Coding {
  bool text = false;
  uint8_t qctl = '#';  // control prefix
  uint8_t qbin = 0;    // 8th-bit prefix; 0: off
};

struct EncodeRun {
  size_t consumed = 0;  // input bytes taken (each counts in the byte counter)
  size_t produced = 0;  // field bytes written
  bool full = false;    // the next byte would have made the field reach `limit`
};

// Encodes in[0..n) after the `have` bytes already in `out`, stopping
// before the field would reach `limit` bytes.
EncodeRun encode_data(const Coding& c, const uint8_t* in, size_t n, uint8_t* out, size_t have,
                      size_t limit);

// Decodes a received field into `out` (room for 2 * n bytes); returns the
// bytes to write.  Data always arrives with '#' as the control prefix.
size_t decode_data(const Coding& c, const uint8_t* in, size_t n, uint8_t* out);

}  // namespace orn::kermit
