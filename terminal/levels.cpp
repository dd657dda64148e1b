// The level decides how ESC is read: at level 52 by the VT52 interpreter,
// otherwise by the ANSI one.  The prefixes introduce every reply and key
// sequence the terminal sends.
#include "terminal/levels.h"

#include "core/context.h"
#include "platform/ascii.h"
#include "terminal/parser.h"
#include "terminal/terminal_state.h"

namespace orn {

// Each prefix ends in a zero byte, so a two-byte form and a one-byte form can replace each other
// in place.
void set_7bit_prefixes(Context& ctx) {
  ParserState& p = ctx.parser;
  p.csi_prefix[0] = ascii::kEsc, p.csi_prefix[1] = '[', p.csi_prefix[2] = 0;
  p.ss3_prefix[0] = ascii::kEsc, p.ss3_prefix[1] = 'O', p.ss3_prefix[2] = 0;
}

void set_8bit_prefixes(Context& ctx) {
  ParserState& p = ctx.parser;
  p.csi_prefix[0] = static_cast<char>(0x9B), p.csi_prefix[1] = 0;
  p.ss3_prefix[0] = static_cast<char>(0x8F), p.ss3_prefix[1] = 0;
}

// Esc_S7C1T
void Esc_S7C1T(Context& ctx) {
  set_7bit_prefixes(ctx);
  ctx.level.seven_bit_controls = 1;
}

// Esc_S8C1T
void Esc_S8C1T(Context& ctx) {
  set_8bit_prefixes(ctx);
  ctx.level.seven_bit_controls = 0;
}

// Parameter 61 selects level 100 with 7-bit controls. 62 selects level 200, in mode 2 when the
// second parameter is 1 and otherwise in mode 3. Other values keep the level, but the prefixes are
// still set again.
void CSI_DECSCL(Context& ctx) {
  LevelState& l = ctx.level;
  int pl = param(ctx, 0);
  if (pl == 61) {
    l.vt200_mode = 1;
    l.seven_bit_controls = 1;
    ctx.settings.terminal_level = 100;
  } else if (pl == 62) {
    l.vt200_mode = param_count(ctx) >= 2 && param(ctx, 1) == 1 ? 2 : 3;
    ctx.settings.terminal_level = 200;
  }
  // Replies use 8-bit prefixes only in mode 3 with seven_bit_controls clear, so 62;1 gives 7-bit
  // prefixes whatever the flag says.
  if (l.vt200_mode == 3 && !l.seven_bit_controls)
    set_8bit_prefixes(ctx);
  else
    set_7bit_prefixes(ctx);
}

void enter_vt52(Context& ctx) {
  // Saved before the next line overwrites it with 52.
  ctx.level.saved_level = ctx.settings.terminal_level;
  ctx.settings.terminal_level = 52;
  set_7bit_prefixes(ctx);
  ctx.level.seven_bit_controls = 1;
}

// Mode 2 goes with 7-bit prefixes, the same pairing CSI_DECSCL makes.
void reset_level(Context& ctx) {
  ctx.settings.terminal_level = 200;
  ctx.level.vt200_mode = 2;
  ctx.level.seven_bit_controls = 1;
  set_7bit_prefixes(ctx);
}

const char* terminal_type_name(const Context& ctx) {
  switch (ctx.settings.terminal_level) {
    case 52:
      return "VT52";
    case 100:
      return "VT100";
    default:
      return "VT220";
  }
}

}  // namespace orn
