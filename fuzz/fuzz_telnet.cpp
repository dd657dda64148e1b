// Arbitrary bytes from a server through the telnet codec: the data shown is
// never more than what arrived, the answers stay in proportion to it, and
// afterwards the codec's own coding of the same bytes, read by a second
// codec in the same modes, gives them back unchanged.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/telnet_codec.h"

namespace {

using orn::telnet::Bytes;
using orn::telnet::Codec;

void check(bool ok) {
  if (!ok) std::abort();
}

// Fed in pieces whose sizes the first byte chooses.
void feed(Codec& c, const uint8_t* data, size_t size, size_t piece) {
  std::vector<uint8_t> shown(piece);
  for (size_t at = 0; at < size; at += piece) {
    size_t n = size - at < piece ? size - at : piece;
    Bytes answers;
    size_t got = c.receive(data + at, n, shown.data(), answers);
    check(got <= n);
    check(answers.size() <= 4 * n + 64);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t piece = 1 + data[0] % 16;
  Codec server_side;
  Bytes opening;
  server_side.start(opening);
  feed(server_side, data + 1, size - 1, piece);

  // The same bytes as data, from one codec to another in the same modes.
  const uint8_t binary_on[] = {255, 253, 0, 255, 251, 0};
  Codec from, to;
  Bytes unused;
  from.start(unused);
  to.start(unused);
  if (data[0] & 0x80) {
    uint8_t scratch[sizeof binary_on];
    from.receive(binary_on, sizeof binary_on, scratch, unused);
    to.receive(binary_on, sizeof binary_on, scratch, unused);
  }
  Bytes wire;
  from.send(data + 1, size - 1, wire);
  std::vector<uint8_t> back(wire.size() + 1);
  Bytes answers;
  size_t got = to.receive(wire.data(), wire.size(), back.data(), answers);
  check(got == size - 1);
  for (size_t i = 0; i < got; ++i) check(back[i] == data[1 + i]);
  return 0;
}
