// Character sets as fixed tables of PC (code page 437) codes.  The active
// table is a copy of the GL set (0..127) and the GR set (128..255); it is
// copied again whenever a designation or an invocation touches GL or GR.
#include "terminal/charsets.h"

#include <array>
#include <cstring>

#include "core/context.h"
#include "terminal/terminal_state.h"

namespace orn {

namespace {

using Table = std::array<uint8_t, 128>;

constexpr Table identity() {
  Table t{};
  for (int i = 0; i < 128; ++i) t[i] = static_cast<uint8_t>(i);
  return t;
}

constexpr Table kAscii = identity();

// Only the 33 codes 0x5F..0x7F differ from ASCII. For example, 'q' (0x71) takes high[18], which is
// 0xC4, the PC horizontal line.
constexpr Table graphics() {
  Table t = identity();
  constexpr uint8_t high[33] = {0x20, 0x04, 0xB0, 0x20, 0x20, 0x20, 0x20, 0xF8, 0xF1, 0x20, 0x20,
                                0xD9, 0xBF, 0xDA, 0xC0, 0xC5, 0x20, 0x20, 0xC4, 0x20, 0x20, 0xC3,
                                0xB4, 0xC1, 0xC2, 0xB3, 0xF3, 0xF2, 0xE3, 0xF7, 0x9C, 0xFA, 0x20};
  for (int i = 0; i < 33; ++i) t[0x5F + i] = high[i];
  return t;
}

// ASCII except that '#' (0x23) shows the pound sign, 0x9C on the PC.
constexpr Table national() {
  Table t = identity();
  t[0x23] = 0x9C;
  return t;
}

// Entry i stands for byte 0x80 + i. The first 32 keep their own codes and the other 96 come from
// `high`: byte 0xE9 is entry 0x69, so high[73], which is 0x82, the PC's e acute.
constexpr Table supplemental() {
  Table t{};
  constexpr uint8_t high[96] = {
      0xB1, 0xAD, 0x9B, 0x9C, 0x20, 0x9D, 0x20, 0x15, 0x20, 0x20, 0xA6, 0xAE, 0x20, 0x20,
      0x20, 0x20, 0x20, 0xF1, 0xFD, 0x20, 0x20, 0xE6, 0x14, 0xFA, 0x20, 0x20, 0xA7, 0xAF,
      0xAC, 0xAB, 0x20, 0xA8, 0x20, 0x20, 0x8F, 0x8E, 0x8E, 0x8F, 0x91, 0x80, 0x90, 0x90,
      0x90, 0x90, 0x8D, 0x20, 0x8C, 0x8B, 0x20, 0xA5, 0x95, 0xA2, 0x93, 0x20, 0x99, 0x20,
      0xED, 0x97, 0xA3, 0x96, 0x81, 0x98, 0x20, 0x20, 0x85, 0xA0, 0x83, 0x83, 0x84, 0x86,
      0x20, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B, 0x20, 0xA4, 0x95, 0xA2,
      0x93, 0x93, 0x94, 0x20, 0xED, 0x97, 0xA3, 0x96, 0x81, 0x98, 0x20, 0xB1};
  for (int i = 0; i < 32; ++i) t[i] = static_cast<uint8_t>(0x80 + i);
  for (int i = 0; i < 96; ++i) t[0x20 + i] = high[i];
  return t;
}

constexpr Table kGraphics = graphics();
constexpr Table kNational = national();
constexpr Table kSupplemental = supplemental();

// `half` 0 fills entries 0..127 and 1 fills 128..255. `g` indexes g_sets unchecked, so callers
// pass 0..3.
void copy_half(Context& ctx, int half, int g) {
  std::memcpy(ctx.charsets.active_table + half * 128, charset_table(ctx.charsets.g_sets[g]), 128);
}

}  // namespace

// An unknown set number falls back to ASCII, so the result is never null.
const uint8_t* charset_table(uint8_t set) {
  switch (set) {
    case kSetGraphics:
      return kGraphics.data();
    case kSetSupplemental:
      return kSupplemental.data();
    case kSetNational:
      return kNational.data();
    default:
      return kAscii.data();
  }
}

void charsets_init(Context& ctx) {
  ctx.charsets = CharsetState{};
  reload_tables(ctx);
}

// Both halves are tested because one G set can be in GL and GR at the same time. A set that is in
// neither is only recorded, and is copied when it is invoked.
void designate(Context& ctx, int g, uint8_t set) {
  CharsetState& c = ctx.charsets;
  c.g_sets[g & 3] = set;
  if ((g & 3) == c.gl_index) copy_half(ctx, 0, c.gl_index);
  if ((g & 3) == c.gr_index) copy_half(ctx, 1, c.gr_index);
}

void invoke_gl(Context& ctx, int g) {
  ctx.charsets.gl_index = static_cast<uint16_t>(g & 3);
  copy_half(ctx, 0, g & 3);
}

void invoke_gr(Context& ctx, int g) {
  ctx.charsets.gr_index = static_cast<uint16_t>(g & 3);
  copy_half(ctx, 1, g & 3);
}

// Needed after code that writes g_sets or the indexes directly, as Esc_DECRC and national_mode do;
// otherwise the active table keeps the old sets.
void reload_tables(Context& ctx) {
  copy_half(ctx, 0, ctx.charsets.gl_index & 3);
  copy_half(ctx, 1, ctx.charsets.gr_index & 3);
}

// Finals other than '0', '<' and 'B' all select the national set.
uint8_t charset_for_final(int final) {
  switch (final) {
    case '0':
      return kSetGraphics;
    case '<':
      return kSetSupplemental;
    case 'B':
      return kSetAscii;
    default:
      return kSetNational;
  }
}

// On puts the national set in G3 and invokes G3 into GL; off puts ASCII in G0 and invokes G0. Both
// ways GR gets the supplemental set through G2, and G1 keeps its designation.
void national_mode(Context& ctx, bool on) {
  CharsetState& c = ctx.charsets;
  if (on) {
    c.g_sets[3] = kSetNational;
  } else {
    c.g_sets[0] = kSetAscii;
  }
  c.g_sets[2] = kSetSupplemental;
  c.gl_index = on ? 3 : 0;
  c.gr_index = 2;
  reload_tables(ctx);
}

}  // namespace orn
