// The four character sets (ASCII, DEC special graphics, DEC supplemental,
// the British national set), their designation into G0..G3 and invocation
// into GL and GR, and the 256-byte translation table assembled from them.
#pragma once

#include <cstdint>

namespace orn {

struct Context;

// 128 PC codes of one set (for the supplemental set entry i is byte 0x80 + i).
const uint8_t* charset_table(uint8_t set);

void charsets_init(Context& ctx);
void designate(Context& ctx, int g, uint8_t set);
void invoke_gl(Context& ctx, int g);
void invoke_gr(Context& ctx, int g);
// Copies both halves of the active table again after a restore.
void reload_tables(Context& ctx);
// The set an SCS final selects.
uint8_t charset_for_final(int final);
// DEC national replacement mode (CSI ? 42 h / l).
void national_mode(Context& ctx, bool on);

}  // namespace orn
