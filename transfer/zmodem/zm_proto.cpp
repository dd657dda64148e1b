/*
 * Packs positions and flags into the four header bytes, and gives reader results and frame types
 * their display names.
 */
#include "transfer/zmodem/zm_proto.h"

namespace orn::zm {

namespace {

// Must follow the codes in order, from CARRIER_LOST (-3) to ZSTDERR (19): ZRPOS is 9, so its name
// is at index 12.
constexpr const char* kNames[] = {
    "Carrier Lost", "TIMEOUT",    "ERROR",  "ZRQINIT", "ZRINIT",   "ZSINIT",   "ZACK",    "ZFILE",
    "ZSKIP",        "ZNAK",       "ZABORT", "ZFIN",    "ZRPOS",    "ZDATA",    "ZEOF",    "ZFERR",
    "ZCRC",         "ZCHALLENGE", "ZCOMPL", "ZCAN",    "ZFREECNT", "ZCOMMAND", "ZSTDERR",
};
constexpr int kFirst = CARRIER_LOST;
constexpr int kLast = ZSTDERR;

}  // namespace

Header store_position(uint32_t pos) {
  Header h;
  for (int i = 0; i < 4; ++i) h.b[i] = static_cast<uint8_t>(pos >> (8 * i));
  return h;
}

uint32_t read_position(const Header& h) {
  // Widened before shifting, since a promoted int could overflow at 24 bits.
  return h.b[0] | (uint32_t{h.b[1]} << 8) | (uint32_t{h.b[2]} << 16) | (uint32_t{h.b[3]} << 24);
}

Header flags_header(uint8_t zf0) {
  Header h;
  h.b[ZF0] = zf0;
  return h;
}

const char* frame_name(int code) {
  // USER_CANCEL (-4) lies below the table and gives "?".
  if (code < kFirst || code > kLast) return "?";
  return kNames[code - kFirst];
}

}  // namespace orn::zm
