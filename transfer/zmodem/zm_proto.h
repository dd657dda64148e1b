// The protocol's vocabulary: framing bytes, frame types with their display
// names, the flag bits both ends look at, and the header record.
#pragma once

#include <cstdint>

#include "platform/ascii.h"

namespace orn::zm {

constexpr uint8_t ZPAD = '*', ZDLE = ascii::kCan, ZDLEE = 0x58, ZBIN = 'A', ZHEX = 'B',
                  ZBIN32 = 'C';
constexpr uint8_t ZCRCE = 'h', ZCRCG = 'i', ZCRCQ = 'j', ZCRCW = 'k', ZRUB0 = 'l', ZRUB1 = 'm';

enum FrameType : int {
  ZRQINIT,
  ZRINIT,
  ZSINIT,
  ZACK,
  ZFILE,
  ZSKIP,
  ZNAK,
  ZABORT,
  ZFIN,
  ZRPOS,
  ZDATA,
  ZEOF,
  ZFERR,
  ZCRC,
  ZCHALLENGE,
  ZCOMPL,
  ZCAN,
  ZFREECNT,
  ZCOMMAND,
  ZSTDERR,
};

// Results of the readers that are not frames.  They are negative, and the
// codes of zdlread lie above 0xFF, so none can be mistaken for a byte.
constexpr int CARRIER_LOST = -3;  // the line or the program is going away
constexpr int TIMEOUT = -2;
constexpr int ERROR = -1;
constexpr int USER_CANCEL = -4;  // Ctrl-X typed while waiting

constexpr int GOTOR = 0x100;
constexpr int GOTCAN = GOTOR | ascii::kCan;
constexpr int GOTCRCE = GOTOR | ZCRCE, GOTCRCG = GOTOR | ZCRCG, GOTCRCQ = GOTOR | ZCRCQ,
              GOTCRCW = GOTOR | ZCRCW;

// Header byte indices: positions travel least significant first, flags
// are numbered from the other end.
constexpr int ZP0 = 0, ZP1 = 1, ZP2 = 2, ZP3 = 3;
constexpr int ZF3 = 0, ZF2 = 1, ZF1 = 2, ZF0 = 3;

// ZRINIT flags (ZF0).
constexpr uint8_t CANFDX = 0x01, CANOVIO = 0x02, CANBRK = 0x04, CANFC32 = 0x20, TESCCTL = 0x40;
// ZSINIT flag (ZF0).
constexpr uint8_t TESCCTL_ZSINIT = 0x40;
// ZFILE conversion (ZF0) and management (ZF1) options.
constexpr uint8_t ZCBIN = 1, ZCNL = 2, ZCRESUM = 3;
constexpr uint8_t ZMAPND = 3, ZMCLOB = 4, ZMMASK = 0x1F;
// ZCOMMAND flag (ZF0).
constexpr uint8_t ZCACK1 = 0x01;

struct Header {
  uint8_t b[4]{};
};

Header store_position(uint32_t pos);
uint32_t read_position(const Header& h);
Header flags_header(uint8_t zf0);

// "ZRPOS", "TIMEOUT", ... for the messages; "?" for codes outside the table.
const char* frame_name(int code);

}  // namespace orn::zm
