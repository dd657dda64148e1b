// Replay stores the bytes into the ring by the receive interrupt's rules
// (NUL dropped, bit 7 cleared below level 200) and keeps the ring at least
// half full ahead of the terminal, so a sequence of up to 2000 bytes never
// finds it empty halfway and is not abandoned as if the host had paused.
#include "terminal/replay.h"

#include <algorithm>
#include <cstring>

#include "core/context.h"
#include "platform/cp437.h"
#include "serial/comm.h"
#include "terminal/screen.h"
#include "terminal/terminal.h"

namespace orn {

namespace {

// Copies as many bytes as the ring has room for; returns how many of
// `src` were used.
size_t store(Context& ctx, const uint8_t* src, size_t n) {
  RxRing& r = ctx.serial.ring;
  const uint8_t mask = ctx.settings.terminal_level == 200 ? 0xFF : 0x7F;
  size_t used = 0;
  while (used < n && r.count < kRingSize) {
    int room = kRingSize - r.count;
    int run = kRingSize - r.write_index;
    if (run > room) run = room;
    uint8_t* dst = r.storage + r.write_index;
    int w = 0;
    size_t k = std::min(static_cast<size_t>(run), n - used);
    if (mask == 0xFF && !std::memchr(src + used, 0, k)) {
      std::memcpy(dst, src + used, k);
      used += k;
      w = static_cast<int>(k);
    }
    for (; w < run && used < n; ++used) {
      uint8_t b = src[used] & mask;
      dst[w] = b;
      w += b != 0;
    }
    r.write_index = static_cast<uint16_t>((r.write_index + w) % kRingSize);
    r.count = static_cast<uint16_t>(r.count + w);
  }
  return used;
}

}  // namespace

void replay_bytes(Context& ctx, const std::string& bytes) {
  if (!ctx.serial.ring.storage && !ctx.allocate_buffers()) return;
  RxRing& r = ctx.serial.ring;
  size_t pos = 0;
  for (;;) {
    if (r.count < kRingSize / 2 && pos < bytes.size())
      pos += store(ctx, reinterpret_cast<const uint8_t*>(bytes.data()) + pos, bytes.size() - pos);
    if (r.count == 0) return;
    term_receive(ctx, static_cast<uint8_t>(comm_read_byte(ctx)));
  }
}

std::string dump_screen(const Context& ctx, bool with_attrs) {
  static const char kHex[] = "0123456789abcdef";
  const uint8_t* v = ctx.plat.video() + kColumns * 2;
  std::string out;
  out.reserve(with_attrs ? 24 * 400 : 24 * 250);
  for (int line = 0; line < kLines; ++line, out += '\n')
    for (int c = 0; c < kColumns; ++c) {
      char u[4];
      out.append(u, utf8_encode(cp437_to_unicode(v[(line * 80 + c) * 2]), u));
    }
  if (!with_attrs) return out;
  for (int line = 0; line < kLines; ++line, out += '\n') {
    for (int c = 0; c < kColumns; ++c) {
      uint8_t a = v[(line * 80 + c) * 2 + 1];
      out += kHex[a >> 4];
      out += kHex[a & 15];
    }
  }
  return out;
}

}  // namespace orn
