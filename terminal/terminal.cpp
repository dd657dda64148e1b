// Start values of the terminal's records.  The protection map is allocated
// with the other start-up buffers and only cleared here.
#include "terminal/terminal.h"

#include <cstring>
#include <utility>

#include "core/context.h"
#include "terminal/charsets.h"
#include "terminal/control_functions.h"
#include "terminal/levels.h"
#include "terminal/screen.h"
#include "terminal/terminal_state.h"

namespace orn {

void term_init(Context& ctx) {
  uint8_t* prot = ctx.term.protect_map;
  Scrollback history = std::move(ctx.term.scrollback);
  ctx.term = TerminalState{};
  ctx.term.protect_map = prot;
  ctx.term.scrollback = std::move(history);
  if (prot) std::memset(prot, 0, kLines * kColumns);
  default_tab_stops(ctx);
  charsets_init(ctx);
  ctx.parser = ParserState{};
  ctx.level = LevelState{};
  ctx.kbd = KeyboardModes{};
  ctx.printer = PrinterState{};
  compute_text_colours(ctx);
  // Asked at each request, so a level set anywhere (the host's sequences,
  // the Settings menu, a configuration) is the type the next answer gives.
  ctx.plat.set_terminal_type(
      {[](void* c) { return terminal_type_name(*static_cast<const Context*>(c)); }, &ctx});
}

}  // namespace orn
