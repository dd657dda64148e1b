// Replay stores the bytes into the ring by the receive interrupt's rules
// (NUL dropped, bit 7 cleared below level 200) and keeps the ring at least
// half full ahead of the terminal, so a sequence of up to 2000 bytes never
// finds it empty halfway and is not abandoned as if the host had paused.
#include "terminal/replay.h"

#include "core/context.h"
#include "serial/comm.h"
#include "terminal/cp437.h"
#include "terminal/screen.h"
#include "terminal/terminal.h"

namespace orn {

namespace {

void store(Context& ctx, uint8_t b) {
  RxRing& r = ctx.serial.ring;
  if (b == 0) return;
  if (ctx.settings.terminal_level != 200) b &= 0x7F;
  r.storage[r.write_index] = b;
  r.write_index = r.write_index + 1 == kRingSize ? 0 : r.write_index + 1;
  ++r.count;
}

}  // namespace

void replay_bytes(Context& ctx, const std::string& bytes) {
  if (!ctx.serial.ring.storage && !ctx.allocate_buffers()) return;
  RxRing& r = ctx.serial.ring;
  size_t pos = 0;
  for (;;) {
    if (r.count < kRingSize / 2)
      while (pos < bytes.size() && r.count < kRingSize)
        store(ctx, static_cast<uint8_t>(bytes[pos++]));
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
    for (int c = 0; c < kColumns; ++c) append_utf8(out, cp437_to_unicode(v[(line * 80 + c) * 2]));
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
