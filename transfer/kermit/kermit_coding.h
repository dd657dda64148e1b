// File data in Kermit data fields: control prefixing, 8th-bit prefixing
// and text mode, where a line ends in CR LF on the wire and in LF on disk
// (a CR that ends no line travels and is written as it is).  Pure
// functions, no I/O.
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
// before the field would reach `limit` bytes.  In text mode a CR is a
// line's end when a LF follows it; one at in[n - 1] is taken as bare, so
// the run must reach the file's end or well past what fits.
EncodeRun encode_data(const Coding& c, const uint8_t* in, size_t n, uint8_t* out, size_t have,
                      size_t limit);

// Decodes a received field into `out` (room for n + 1 bytes); returns the
// bytes to write.  Data always arrives with '#' as the control prefix.  In
// text mode a CR at the field's end waits in `cr_held` for the next field
// (or the file's end, where the caller writes it).
size_t decode_data(const Coding& c, const uint8_t* in, size_t n, uint8_t* out,
                   bool* cr_held = nullptr);

}  // namespace orn::kermit
