// Arbitrary host output through the receive ring and the terminal on the
// test machine.  The first byte picks the level, the character-set setting,
// UTF-8 and the display; afterwards the menu line must be untouched and the
// cursor and the terminal state inside their ranges.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/context.h"
#include "platform/test_machine.h"
#include "terminal/replay.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "ui/screen.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void check_state(orn::Context& ctx, const uint8_t* menu_before) {
  const orn::TerminalState& t = ctx.term;
  check(ctx.plat.cursor_row() >= 1 && ctx.plat.cursor_row() <= 24);
  check(ctx.plat.cursor_col() >= 0 && ctx.plat.cursor_col() <= 79);
  check(t.top_margin >= 1 && t.top_margin < t.bottom_margin && t.bottom_margin <= 24);
  check(t.hidden_column <= 52 && t.pending_wrap <= 1);
  check(t.columns == 80 || t.columns == 132);
  for (uint8_t w : t.line_width) check(w == 0 || w == 1 || w == 3);
  check(ctx.charsets.gl_index < 4 && ctx.charsets.gr_index < 4);
  for (int i = 0; i < 160; ++i) check(ctx.plat.video()[i] == menu_before[i]);
  // The plane: nothing on the menu line, each character one Unicode has.
  for (int c = 0; c < 80; ++c) check(ctx.plat.plane_row(0)[c].code == 0);
  for (int r = 1; r < 25; ++r)
    for (int c = 0; c < 80; ++c)
      check((ctx.plat.plane_row(r)[c].code & orn::kPlaneChar) <= 0x10FFFF);
  const orn::Scrollback& ring = t.scrollback;
  check(ring.count() <= ring.capacity());
  check(ring.bytes_held() <= static_cast<size_t>(ring.capacity()) * orn::Scrollback::kLineBytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t setup = data[0];
  auto m = std::make_unique<orn::TestMachine>(1, setup & 1, (setup & 2) != 0);
  auto ctx = std::make_unique<orn::Context>(*m);
  ctx->allocate_buffers();
  orn::detect_display(*ctx);
  orn::term_init(*ctx);
  ctx->printer_count = static_cast<uint16_t>(m->printer_count());
  orn::set_cursor(*ctx, 1, 1);
  static const uint8_t kLevels[4] = {200, 100, 52, 200};
  ctx->settings.terminal_level = kLevels[(setup >> 2) & 3];
  ctx->settings.dec_charset = (setup & 16) ? 0 : 1;
  ctx->settings.autowrap = (setup & 32) ? 0 : 1;
  ctx->settings.utf8 = (setup & 64) ? 1 : 0;
  uint8_t menu[160];
  for (int i = 0; i < 160; ++i) menu[i] = m->video()[i] = static_cast<uint8_t>(0xA5 ^ i);
  orn::replay_bytes(*ctx, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  check_state(*ctx, menu);
  return 0;
}
