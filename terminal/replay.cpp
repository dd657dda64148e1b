/*
 * Recorded output takes the path of live input: each block read goes through the receive filter
 * and then to the terminal, which draws it in video memory. The dump reads that memory back,
 * together with the plane when one is in use, so a replay followed by a dump gives the screen as
 * text.
 */
#include "terminal/replay.h"

#include "core/context.h"
#include "platform/cp437.h"
#include "platform/plane.h"
#include "platform/replay_line.h"
#include "serial/comm.h"
#include "serial/serial_state.h"
#include "terminal/screen.h"
#include "terminal/terminal.h"

namespace orn {

bool replay_line(Context& ctx, std::unique_ptr<ReplayLine> line) {
  if (!ctx.serial.ring.allocated()) return false;  // buffers come first
  // Replies go to a line that drops them; the recording is read here.
  if (!ctx.plat.wire_line(0, std::make_unique<ReplayLine>(std::string_view{}))) return false;
  comm_switch_port(ctx, kCom1Base);
  uint8_t buf[4096];
  for (;;) {
    long got = line->read_some(buf, sizeof buf);
    if (got < 0) return true;
    // The filter may leave fewer bytes than were read, so only the first n of the buffer are fed.
    size_t n = comm_filter_received(ctx, buf, static_cast<size_t>(got));
    // term_feed may take part of the block; the loop offers the rest again and relies on each call
    // making progress.
    for (size_t done = 0; done < n;)
      done += term_feed(ctx, buf + done, n - done, TermFeed::kReader);
  }
}

bool replay_bytes(Context& ctx, const std::string& bytes) {
  return replay_line(ctx, std::make_unique<ReplayLine>(bytes));
}

std::string dump_screen(const Context& ctx, bool with_attrs) {
  static const char kHex[] = "0123456789abcdef";
  // Skips the menu line's 160 bytes, so the attribute loop counts lines from 0 while the character
  // loop counts from 1.
  const uint8_t* v = ctx.plat.video() + kColumns * 2;
  std::string out;
  out.reserve(with_attrs ? 24 * 400 : 24 * 250);
  // The characters as the terminal shows them: a wide one once.
  for (int line = 1; line <= kLines; ++line, out += '\n')
    for (int c = 0; c < kColumns; ++c) {
      CellGlyph g = cell_glyph(ctx.plat.video() + line * kColumns * 2,
                               ctx.plat.plane_used() ? ctx.plat.plane_row(line) : nullptr, c);
      char u[4];
      if (g.columns) out.append(u, utf8_encode(g.code, u));
      if (g.mark) out.append(u, utf8_encode(g.mark, u));
    }
  if (!with_attrs) return out;
  for (int line = 0; line < kLines; ++line, out += '\n') {
    for (int c = 0; c < kColumns; ++c) {
      uint8_t a = v[(line * 80 + c) * 2 + 1];
      // High nibble first, paper before ink: attribute 0x1F gives "1f".
      out += kHex[a >> 4];
      out += kHex[a & 15];
    }
  }
  return out;
}

}  // namespace orn
