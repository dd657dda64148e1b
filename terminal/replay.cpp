/*
 * Plays recorded host output through the serial receive path and renders the resulting screen as
 * text. replay_line hands the recording to the platform, switches comm to COM1 and passes each
 * byte read to term_receive; replay_bytes wraps a string for it. dump_screen reads the video page
 * directly and changes nothing.
 */
#include "terminal/replay.h"

#include "core/context.h"
#include "platform/cp437.h"
#include "platform/replay_line.h"
#include "serial/comm.h"
#include "serial/serial_state.h"
#include "terminal/screen.h"
#include "terminal/terminal.h"

namespace orn {

bool replay_line(Context& ctx, std::unique_ptr<ReplayLine> line) {
  if (!ctx.serial.ring.allocated()) return false;  // buffers come first
  const ReplayLine* replay = line.get();           // the UART owns it from here
  if (!ctx.plat.wire_line(0, std::move(line))) return false;
  comm_switch_port(ctx, kCom1Base);
  for (;;) {
    int b = comm_read_byte(ctx);
    if (b != kNoByte) {
      term_receive(ctx, static_cast<uint8_t>(b));
    } else if (replay->finished()) {
      ctx.plat.poll();  // what the UART still holds
      // The poll may have put the last bytes in the ring, so the loop goes on until a poll leaves
      // it empty.
      if (ctx.serial.ring.empty()) return true;
    } else if (!ctx.plat.wait(kForever)) {
      return true;
    }
  }
}

bool replay_bytes(Context& ctx, const std::string& bytes) {
  return replay_line(ctx, std::make_unique<ReplayLine>(bytes));
}

std::string dump_screen(const Context& ctx, bool with_attrs) {
  static const char kHex[] = "0123456789abcdef";
  // Skips the 160 bytes of the top screen row.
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
