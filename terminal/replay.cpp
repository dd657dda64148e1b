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

// Stores bytes by the receive interrupt's rules until the ring is full;
// returns how many of `src` were used.
size_t store(Context& ctx, const uint8_t* src, size_t n) {
  const uint8_t mask = ctx.settings.terminal_level == 200 ? 0xFF : 0x7F;
  size_t used = 0;
  for (; used < n && ctx.serial.ring.room() > 0; ++used) {
    uint8_t b = src[used] & mask;
    if (b) ctx.serial.ring.push(b);
  }
  return used;
}

}  // namespace

void replay_bytes(Context& ctx, const std::string& bytes) {
  if (!ctx.serial.ring.allocated() && !ctx.allocate_buffers()) return;
  size_t pos = 0;
  for (;;) {
    if (ctx.serial.ring.count() < kRingSize / 2 && pos < bytes.size())
      pos += store(ctx, reinterpret_cast<const uint8_t*>(bytes.data()) + pos, bytes.size() - pos);
    if (ctx.serial.ring.empty()) return;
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
