/*
 * Turns terminal bytes into PC scan codes and BIOS key codes, one byte at a time, with the state
 * kept between calls. feed() drives byte(), which collects either an escape sequence in buf_ or a
 * UTF-8 character in u8_, not both at once. A finished one goes to csi(), ss3() or unicode(), and
 * ordinary bytes go to plain(). Typed keys are cut down to an unshifted base and modifiers, from
 * which scan_of() and main_key() build the event, while cursor, function and keypad keys come from
 * tables. Once the terminal's reply has set kitty_reported_, CSI keys also keep their modifiers in
 * held_ and in mods_after.
 */
#include "platform/linux/key_decoder.h"

#include <cstring>

#include "platform/ascii.h"
#include "platform/cp437.h"

namespace orn::linuxhost {

namespace {

// A key's base is the byte it types unshifted: Enter types CR, Tab HT and
// Backspace DEL.

// US keyboard: scan code of the key that types an unshifted character.
uint8_t scan_of(uint8_t base) {
  // The scan code is the row's first code plus the position in the row: 'e' is at 2 in kRow2, so
  // 0x10 + 2 = 0x12. strchr also finds the closing zero, hence the test on `base`; without it base
  // 0 would come out as 0x0E.
  static const char kRow1[] = "1234567890-=";  // 02..0D
  static const char kRow2[] = "qwertyuiop[]";  // 10..1B
  static const char kRow3[] = "asdfghjkl;'`";  // 1E..29
  static const char kRow4[] = "\\zxcvbnm,./";  // 2B..35
  if (const char* p = std::strchr(kRow1, base); p && base) return 0x02 + (p - kRow1);
  if (const char* p = std::strchr(kRow2, base); p && base) return 0x10 + (p - kRow2);
  if (const char* p = std::strchr(kRow3, base); p && base) return 0x1E + (p - kRow3);
  if (const char* p = std::strchr(kRow4, base); p && base) return 0x2B + (p - kRow4);
  switch (base) {
    case ' ':
      return key_scan(keys::kSpace);
    case ascii::kEsc:
      return key_scan(keys::kEsc);
    case ascii::kCr:
      return key_scan(keys::kEnter);
    case ascii::kHt:
      return key_scan(keys::kTab);
    case ascii::kDel:
      return key_scan(keys::kBackspace);
    default:
      // Zero means that no key of this layout types the character; kitty_key() drops such codes.
      return 0;
  }
}

// The two strings pair up by index ('1' and '!' are both at 1), so they must be edited together.
// shifted() reads them one way and unshift() the other.
constexpr char kUnshifted[] = "`1234567890-=[]\\;',./";
constexpr char kShifted[] = "~!@#$%^&*()_+{}|:\"<>?";

uint8_t shifted(uint8_t base) {
  if (base >= 'a' && base <= 'z') return base - 32;
  if (const char* p = std::strchr(kUnshifted, base); p && base) return kShifted[p - kUnshifted];
  return base;
}

// A typed character as (unshifted key, modifiers).
void unshift(uint8_t ch, uint8_t& base, uint8_t& mods) {
  // Shift is added to the modifiers, not set alone, so an Alt passed in by the caller survives:
  // Alt with '!' becomes base '1' with Alt and Shift.
  if (ch >= 'A' && ch <= 'Z') {
    base = ch + 32;
    mods |= kModShift;
  } else if (const char* p = std::strchr(kShifted, ch); p && ch) {
    base = kUnshifted[p - kShifted];
    mods |= kModShift;
  } else {
    base = ch;
  }
}

bool is_letter(uint8_t b) { return b >= 'a' && b <= 'z'; }

// The BIOS code of a main-block key with its modifiers (Alt first, then
// Ctrl, then Shift, as the BIOS checks them).  Ctrl-Backspace (and Ctrl-H,
// which terminals send as the same byte) is 0E7F, as the BIOS gives it.
KeyCode main_key(uint8_t base, uint8_t mods, bool caps) {
  uint8_t scan = scan_of(base);
  // The scan code fills the high byte and the character the low one: 'a' has scan 0x1E, so plain
  // it is 1E61, with Shift 1E41, with Alt 1E00 and with Ctrl 1E01.
  KeyCode hi = static_cast<KeyCode>(scan << 8);
  if (mods & kModAlt) {
    if (is_letter(base)) return hi;
    if (base >= '1' && base <= '9')
      return static_cast<KeyCode>(keys::kAlt1 + (base - '1') * keys::kStep);
    if (base == '0') return keys::kAlt0;
    if (base == '-') return keys::kAltMinus;
    if (base == '=') return keys::kAltEquals;
    if (base == ' ') return keys::kSpace;
    // No BIOS code for this Alt combination. The caller still sends the event, with its scan code
    // and a key of 0.
    return 0;
  }
  if (mods & kModCtrl) {
    if (is_letter(base)) return hi | (base - 'a' + 1);
    // Only these keys have a code with Ctrl; the others give 0, as with Alt above.
    switch (base) {
      case '2':
        return keys::kCtrl2;
      case '6':
        return keys::kCtrl6;
      case '-':
        return keys::kCtrlMinus;
      case '[':
        return keys::kCtrlLeftBracket;
      case ']':
        return keys::kCtrlRightBracket;
      case '\\':
        return keys::kCtrlBackslash;
      case ' ':
        return keys::kSpace;
      case ascii::kCr:
        return keys::kCtrlEnter;
      case ascii::kDel:
        return keys::kCtrlBackspace;
      case ascii::kEsc:
        return keys::kEsc;
      default:
        return 0;
    }
  }
  switch (base) {
    case ascii::kEsc:
      return keys::kEsc;
    case ascii::kCr:
      return keys::kEnter;
    case ascii::kDel:
      return keys::kBackspace;
    case ascii::kHt:
      return (mods & kModShift) ? keys::kShiftTab : keys::kTab;
    default:
      break;
  }
  uint8_t ch = (mods & kModShift) ? shifted(base) : base;
  // Caps Lock flips the case after Shift has been applied, so Shift and Caps together give the
  // small letter again. Digits and punctuation are left alone.
  if (caps && is_letter(base)) ch ^= 0x20;
  return hi | ch;
}

// A release carries the scan code with the released bit set and no key code, so callers may pass
// the press code either way. `mods` holds while the key is delivered and `after` once it is done.
DecodedKey make(uint8_t scan, KeyCode key, uint8_t mods, uint8_t after, bool release) {
  DecodedKey k;
  k.ev =
      release ? KeyEvent{static_cast<uint8_t>(scan | keys::kScanReleased), 0} : KeyEvent{scan, key};
  k.mods_during = mods;
  k.mods_after = after;
  return k;
}

// Gray keys and function keys.
enum Fn { kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel, kF1 };
struct GrayKey {
  uint8_t scan;
  KeyCode plain, ctrl;
};
constexpr GrayKey gray(KeyCode plain, KeyCode ctrl) { return {key_scan(plain), plain, ctrl}; }
// Indexed by Fn, so the order must match the enum up to kDel. Up, Down, Ins and Del keep their
// plain code with Ctrl.
constexpr GrayKey kGray[] = {
    gray(keys::kUp, keys::kUp),         gray(keys::kDown, keys::kDown),
    gray(keys::kLeft, keys::kCtrlLeft), gray(keys::kRight, keys::kCtrlRight),
    gray(keys::kHome, keys::kCtrlHome), gray(keys::kEnd, keys::kCtrlEnd),
    gray(keys::kPgUp, keys::kCtrlPgUp), gray(keys::kPgDn, keys::kCtrlPgDn),
    gray(keys::kIns, keys::kIns),       gray(keys::kDel, keys::kDel)};

// Keypad keys whose code does not depend on Num Lock.
struct KeypadOp {
  uint8_t ch, scan;
  KeyCode key;
};
constexpr KeypadOp op_key(uint8_t ch, KeyCode key) { return {ch, key_scan(key), key}; }
constexpr KeypadOp kKeypadOps[] = {
    op_key('-', keys::kKeypadMinus),  op_key('+', keys::kKeypadPlus),
    op_key('*', keys::kKeypadStar),   op_key('/', keys::kKeypadSlash),
    op_key('=', keys::kKeypadEquals), op_key(',', keys::kKeypadComma),
    op_key(ascii::kCr, keys::kEnter)};

// The order of the bits differs from the BIOS byte, so they are mapped one by one; bits above
// Ctrl, such as the lock states, are dropped. The caller has already taken off the 1 that
// terminals add: a parameter of 6 arrives as 5, Shift and Ctrl.
uint8_t bios_mods(long kitty_mods) {
  uint8_t m = 0;
  if (kitty_mods & 1) m |= kModShift;
  if (kitty_mods & 2) m |= kModAlt;
  if (kitty_mods & 4) m |= kModCtrl;
  return m;
}

// Parameters of a CSI: up to 4 fields of up to 3 colon-separated numbers.
struct Params {
  long v[4][3] = {};
  bool given[4][3] = {};
  char prefix = 0;
  // An omitted number yields the caller's default, while a zero that was sent stays a zero.
  long get(int f, int s, long dflt) const { return given[f][s] ? v[f][s] : dflt; }
};

// "97;5:3" gives v[0][0] = 97, v[1][0] = 5 and v[1][1] = 3, which in a CSI ... u report is the
// release of Ctrl-A.
Params parse_params(const uint8_t* p, size_t n) {
  Params r;
  int f = 0, s = 0;
  for (size_t i = 0; i < n; ++i) {
    uint8_t c = p[i];
    // A private-use mark counts only as the very first byte; csi() tells replies from keys by it.
    if (i == 0 && (c == '?' || c == '>' || c == '<' || c == '=')) {
      r.prefix = static_cast<char>(c);
    } else if (c >= '0' && c <= '9') {
      // Numbers beyond the table are skipped but still counted by `f` and `s`, so later ones
      // cannot slide into an earlier place. The limit is tested before the digit is added, so a
      // value stays below 100000000 and fits a 32-bit long.
      if (f < 4 && s < 3 && r.v[f][s] < 10000000) {
        r.v[f][s] = r.v[f][s] * 10 + (c - '0');
        r.given[f][s] = true;
      }
    } else if (c == ';') {
      ++f;
      s = 0;
    } else if (c == ':') {
      ++s;
    }
  }
  return r;
}

}  // namespace

// kPad is indexed by KeypadKey, digits 0 to 9 and then the dot. The 5 has no cursor code, so with
// Num Lock off it gives its scan code alone.
KeyEvent keypad_event(int keypad, uint8_t mods, bool num_lock, bool release) {
  static constexpr GrayKey kPad[] = {
      gray(keys::kIns, keys::kIns),         gray(keys::kEnd, keys::kCtrlEnd),
      gray(keys::kDown, keys::kDown),       gray(keys::kPgDn, keys::kCtrlPgDn),
      gray(keys::kLeft, keys::kCtrlLeft),   {key_scan(keys::kKeypad5), 0, 0},
      gray(keys::kRight, keys::kCtrlRight), gray(keys::kHome, keys::kCtrlHome),
      gray(keys::kUp, keys::kUp),           gray(keys::kPgUp, keys::kCtrlPgUp),
      gray(keys::kDel, keys::kDel)};
  // A position outside the pad, kKpNone included, gives an empty event.
  if (keypad < 0 || keypad > kKpDot) return {};
  const GrayKey& g = kPad[keypad];
  if (release) return KeyEvent{static_cast<uint8_t>(g.scan | keys::kScanReleased), 0};
  if (mods & kModAlt) return KeyEvent{g.scan, 0};  // the BIOS composes Alt+digits
  if (mods & kModCtrl) return KeyEvent{g.scan, g.ctrl};
  // Shift inverts Num Lock: the 7 is a digit with exactly one of the two on, and Home with both or
  // neither.
  bool digits = num_lock != ((mods & kModShift) != 0);
  if (digits) {
    uint8_t ch = keypad == kKpDot ? '.' : static_cast<uint8_t>('0' + keypad);
    return KeyEvent{g.scan, static_cast<KeyCode>((g.scan << 8) | ch)};
  }
  return KeyEvent{g.scan, g.plain};
}

// A sequence may be split between two calls, since what is unfinished stays in the decoder.
void KeyDecoder::feed(const uint8_t* p, size_t n, std::vector<DecodedKey>& out) {
  for (size_t i = 0; i < n; ++i) byte(p[i], out);
}

// ESC alone is the Esc key, and ESC [ is Alt-[. Anything longer, such as ESC [ 1, comes out as
// Esc, '[' and '1'. At most one of the UTF-8 character and the sequence is waiting, because byte()
// flushes the former before it stores an ESC.
void KeyDecoder::timeout(std::vector<DecodedKey>& out) {
  utf8_flush(out);
  if (len_ == 1) {
    plain(ascii::kEsc, 0, out);
  } else if (len_ == 2) {
    plain(buf_[1], kModAlt, out);
  } else if (len_ > 2) {
    plain(ascii::kEsc, 0, out);
    for (size_t i = 1; i < len_; ++i) plain(buf_[i], 0, out);
  }
  len_ = 0;
}

void KeyDecoder::byte(uint8_t b, std::vector<DecodedKey>& out) {
  if (discarding_) {  // the rest of an overlong sequence
    // Parameter bytes are skipped until the final byte, which is swallowed too. A byte that can be
    // neither ends the skipping and is handled below as a fresh one, so an ESC here starts a new
    // sequence.
    if (b >= 0x20 && b < 0x40) return;
    discarding_ = false;
    if (b < 0x7F && b >= 0x40) return;
  }
  if (len_ == 0) {
    // An ASCII byte cannot continue a UTF-8 character, so the unfinished one is flushed first to
    // keep the keys in order.
    if (b >= 0x80 || u8_len_ > 0) {
      if (b < 0x80)
        utf8_flush(out);
      else {
        unicode_byte(b, out);
        return;
      }
    }
    if (b == ascii::kEsc) {
      buf_[len_++] = b;
      return;
    }
    plain(b, 0, out);
    return;
  }
  if (len_ == 1) {
    if (b == '[' || b == 'O') {
      buf_[len_++] = b;
    } else if (b == ascii::kEsc) {
      // len_ stays 1, so the ESC in buf_ now stands for the second one, which may still begin a
      // sequence.
      plain(ascii::kEsc, 0, out);  // Esc Esc: the first one was a key
    } else {
      len_ = 0;
      // ESC x is how terminals send Alt-X.
      if (b < 0x80) plain(b, kModAlt, out);
    }
    return;
  }
  bool is_csi = buf_[1] == '[';
  bool console_fn = is_csi && len_ >= 3 && buf_[2] == '[';  // Linux console ESC [ [ A
  // This must come before the test for a final byte: '[' lies in that range and would end the
  // sequence at once.
  if (is_csi && len_ == 2 && b == '[') {
    buf_[len_++] = b;
    return;
  }
  // rxvt ends Shift-modified editing keys with '$' (CSI 3 $).
  bool rxvt_shift = is_csi && b == '$' && buf_[len_ - 1] >= '0' && buf_[len_ - 1] <= '9';
  // '$' is below the range of final bytes, so it ends a sequence only directly after a digit.
  if ((b >= 0x40 && b <= 0x7E) || rxvt_shift) {
    buf_[len_++] = b;
    if (console_fn) {
      if (b >= 'A' && b <= 'E') {
        uint8_t f = b - 'A';
        // F1 has scan code 0x3B, so ESC [ [ C gives 0x3D and key 3D00, which is F3.
        out.push_back(make(0x3B + f, static_cast<KeyCode>((0x3B + f) << 8), 0, 0, false));
      }
    } else if (is_csi) {
      csi(out);
    } else {
      ss3(out);
    }
    len_ = 0;
    return;
  }
  bool param = is_csi ? (b >= 0x20 && b <= 0x3F) : (b >= '0' && b <= ';');
  if (param) {
    // One place is kept free for the final byte, which is stored above without a check: of the 48
    // bytes, 47 can be filled before it.
    if (len_ < sizeof(buf_) - 1)
      buf_[len_++] = b;
    else
      len_ = 0, discarding_ = true;
    return;
  }
  // Not a sequence after all (or far too long): drop it, keep the byte
  // unless it is CAN or SUB, which only cancel the sequence.
  len_ = 0;
  // len_ is already 0, so the inner call treats the byte as the start of a key and goes no deeper.
  if (b != ascii::kCan && b != ascii::kSub) byte(b, out);
}

// Undoes what the terminal did to the key: byte 0x03 becomes 'c' with Ctrl, and 'A' becomes 'a'
// with Shift.
void KeyDecoder::plain(uint8_t b, uint8_t mods, std::vector<DecodedKey>& out) {
  uint8_t base = b;
  switch (b) {
    case ascii::kNul:
      base = '2';
      mods |= kModCtrl;
      break;
    case ascii::kBs:
      base = ascii::kDel;
      mods |= kModCtrl;
      break;
    case ascii::kLf:
      base = 'j';
      mods |= kModCtrl;
      break;
    case ascii::kFs:
      base = '\\';
      mods |= kModCtrl;
      break;
    case ascii::kGs:
      base = ']';
      mods |= kModCtrl;
      break;
    case ascii::kRs:
      base = '6';
      mods |= kModCtrl;
      break;
    case ascii::kUs:
      base = '-';
      mods |= kModCtrl;
      break;
    // Enter and Tab must be named here, since their bytes also lie in the Ctrl-letter range below
    // and would turn into Ctrl-M and Ctrl-I.
    case ascii::kEsc:
    case ascii::kCr:
    case ascii::kHt:
    case ascii::kDel:
      break;
    default:
      if (b >= 0x01 && b <= 0x1A) {
        base = 'a' + b - 1;
        mods |= kModCtrl;
      } else if (b >= 0x20 && b < 0x7F) {
        unshift(b, base, mods);
      } else {
        return;
      }
  }
  // Alt with a control byte is Ctrl-Alt: the BIOS gives the Alt code.
  if (mods & kModAlt) mods &= ~kModCtrl;
  // Caps is passed as false because the byte already has its final case. No modifiers remain
  // afterwards, since bytes like these report no releases.
  out.push_back(make(scan_of(base), main_key(base, mods, false), mods, 0, false));
}

void KeyDecoder::unicode_byte(uint8_t b, std::vector<DecodedKey>& out) {
  if (u8_len_ > 0 && (b & 0xC0) == 0x80) {
    u8_[u8_len_++] = b;
    if (u8_len_ == u8_need_) {
      // The mask strips the length marker from the lead: C3 A9 has need 2, so C3 & 1F = 3, and (3
      // << 6) | 29 = E9 hex.
      uint32_t cp = u8_[0] & (0x7F >> u8_need_);
      for (int i = 1; i < u8_len_; ++i) cp = (cp << 6) | (u8_[i] & 0x3F);
      u8_len_ = 0;
      unicode(cp, out);
    }
    return;
  }
  utf8_flush(out);
  // C0, C1 and F5 upwards cannot begin a valid character, and a stray continuation byte cannot
  // either; these get 0.
  int need = b >= 0xC2 && b <= 0xDF   ? 2
             : b >= 0xE0 && b <= 0xEF ? 3
             : b >= 0xF0 && b <= 0xF4 ? 4
                                      : 0;
  if (need == 0) {
    // 0xB1 without its top bit is '1', so it becomes Alt-1.
    plain(b & 0x7F, kModAlt, out);  // a meta-bit terminal's Alt
    return;
  }
  u8_[0] = b;
  u8_len_ = 1;
  u8_need_ = need;
}

// A broken UTF-8 lead: with a meta-bit terminal it was Alt and a letter.
void KeyDecoder::utf8_flush(std::vector<DecodedKey>& out) {
  if (u8_len_ == 0) return;
  // Only the lead is turned into a key, so a lone 0xE1 becomes Alt-A; continuation bytes collected
  // after it are dropped.
  uint8_t lead = u8_[0];
  u8_len_ = 0;
  plain(lead & 0x7F, kModAlt, out);
}

// Beyond ASCII the key carries its character: a PC code page byte where
// there is one (or ORN's kTextChar), and the character for a UTF-8 host.
void KeyDecoder::unicode(uint32_t cp, std::vector<DecodedKey>& out) {
  if (cp < 0x80) {
    plain(static_cast<uint8_t>(cp), 0, out);
    return;
  }
  // C1 controls, surrogates and values past the end of Unicode stand for no typed character.
  if (cp < 0xA0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return;
  int c = unicode_to_cp437_high(cp);
  // The scan code is 0 because the character does not tell which key typed it.
  out.push_back(make(0, c < 0 ? keys::kTextChar : static_cast<KeyCode>(c), 0, 0, false));
  out.back().ev.text = cp;
}

// A gray or function key with modifiers; `event` 3 is a release.
static void functional(int fn, uint8_t mods, int event, bool kitty, std::vector<DecodedKey>& out) {
  bool release = event == 3;
  // Without the kitty protocol the release of a modifier is not seen, so the modifiers end with
  // the key.
  uint8_t after = kitty ? mods : 0;
  if (fn >= kF1) {
    int i = fn - kF1;
    if (i >= 10) {  // F11, F12: no code on the BIOS of this keyboard
      out.push_back(make(static_cast<uint8_t>(keys::kScanF11 + i - 10), 0, mods, after, release));
      return;
    }
    // Alt wins over Ctrl and Ctrl over Shift, as in main_key(). The codes in a group lie kStep
    // apart: Ctrl-F3 has i = 2, hence kCtrlF1 + 2 * kStep.
    KeyCode first = keys::kF1;
    if (mods & kModAlt)
      first = keys::kAltF1;
    else if (mods & kModCtrl)
      first = keys::kCtrlF1;
    else if (mods & kModShift)
      first = keys::kShiftF1;
    out.push_back(make(static_cast<uint8_t>(key_scan(keys::kF1) + i),
                       static_cast<KeyCode>(first + i * keys::kStep), mods, after, release));
    return;
  }
  const GrayKey& g = kGray[fn];
  KeyCode code = (mods & kModCtrl) ? g.ctrl : g.plain;
  // Shift must be the only modifier; with Ctrl or Alt as well, the code chosen above stands.
  if ((fn == kPgUp || fn == kPgDn) && (mods & kModMask) == kModShift)
    code = fn == kPgUp ? keys::kShiftPgUp : keys::kShiftPgDn;
  out.push_back(make(g.scan, code, mods, after, release));
}

static void keypad_key(int kp, uint8_t mods, int event, bool kitty, std::vector<DecodedKey>& out) {
  DecodedKey k;
  bool release = event == 3;
  // Num Lock is taken as on only for now; `keypad` lets the host work the key out again with the
  // real flag.
  k.ev = keypad_event(kp, mods, true, release);
  k.keypad = static_cast<int8_t>(kp);
  k.mods_during = mods;
  k.mods_after = kitty ? mods : 0;
  if (release) k.ev.key = 0;
  out.push_back(k);
}

static void keypad_op(uint8_t ch, uint8_t mods, int event, bool kitty,
                      std::vector<DecodedKey>& out) {
  for (const KeypadOp& op : kKeypadOps) {
    if (op.ch != ch) continue;
    KeyCode key = op.key;
    // Enter is tested first because it alone has a Ctrl code here. The other combinations with Alt
    // or Ctrl send the scan code without a key.
    if (ch == ascii::kCr && (mods & kModCtrl))
      key = keys::kCtrlEnter;
    else if (mods & (kModAlt | kModCtrl))
      key = 0;
    out.push_back(make(op.scan, key, mods, kitty ? mods : 0, event == 3));
    return;
  }
}

void KeyDecoder::csi(std::vector<DecodedKey>& out) {
  uint8_t final = buf_[len_ - 1];
  // Leaves out ESC, '[' and the final byte. A sequence has at least these three, so the length
  // cannot go below zero.
  Params pr = parse_params(buf_ + 2, len_ - 3);
  if (pr.prefix == '?') {
    // From this reply on, CSI keys are read as kitty reports, with modifiers that outlast the key.
    if (final == 'u') kitty_reported_ = true;
    if (final == 'c') da_reported_ = true;
    return;
  }
  if (pr.prefix) return;
  // The parameter is 1 plus the modifier bits, so when omitted it means none: CSI 1;5A gives 4,
  // which is Ctrl-Up.
  long kmods = pr.get(1, 0, 1) - 1;
  int event = static_cast<int>(pr.get(1, 1, 1));
  uint8_t mods = bios_mods(kmods);
  bool kitty = kitty_reported_;
  if (final == 'u') {
    kitty_key(pr.get(0, 0, 0), kmods < 0 ? 0 : static_cast<uint8_t>(kmods), event, pr.get(0, 1, 0),
              out);
    return;
  }
  // Each such report carries the full modifiers, so held_ is set afresh. kitty_key() does this
  // itself for the 'u' form.
  if (kitty) held_ = mods;
  long n = pr.get(0, 0, 1);
  switch (final) {
    case 'A':
      functional(kUp, mods, event, kitty, out);
      return;
    case 'B':
      functional(kDown, mods, event, kitty, out);
      return;
    case 'C':
      functional(kRight, mods, event, kitty, out);
      return;
    case 'D':
      functional(kLeft, mods, event, kitty, out);
      return;
    case 'H':
      functional(kHome, mods, event, kitty, out);
      return;
    case 'F':
      functional(kEnd, mods, event, kitty, out);
      return;
    case 'E':
      keypad_key(kKp5, mods, event, kitty, out);
      return;
    case 'P':
      functional(kF1, mods, event, kitty, out);
      return;
    case 'Q':
      functional(kF1 + 1, mods, event, kitty, out);
      return;
    case 'R':
      functional(kF1 + 2, mods, event, kitty, out);
      return;
    case 'S':
      functional(kF1 + 3, mods, event, kitty, out);
      return;
    case 'Z':
      out.push_back(make(key_scan(keys::kShiftTab), keys::kShiftTab, kModShift, 0, event == 3));
      return;
    case 'a':
      functional(kUp, kModShift, 1, false, out);
      return;  // rxvt Shift-arrows
    case 'b':
      functional(kDown, kModShift, 1, false, out);
      return;
    case 'c':
      functional(kRight, kModShift, 1, false, out);
      return;
    case 'd':
      functional(kLeft, kModShift, 1, false, out);
      return;
    case '$':
      // rxvt puts the modifier in the final byte, so it replaces what was read from the
      // parameters.
      mods = kModShift;
      break;  // rxvt: CSI n $ / ^ / @
    case '^':
      mods = kModCtrl;
      break;
    case '@':
      mods = kModCtrl | kModShift;
      break;
    case '~':
      break;
    default:
      return;  // focus reports and the like
  }
  if (n == 27 && final == '~') {  // xterm modifyOtherKeys: CSI 27 ; m ; code ~
    // The key's code is the third field: CSI 27;5;13~ is code 13 with bits 4, Ctrl-Enter. This
    // form has no event field, so it counts as a press.
    kitty_key(pr.get(2, 0, 0), static_cast<uint8_t>(kmods < 0 ? 0 : kmods), 1, 0, out);
    return;
  }
  if (n >= 57399 && n <= 57427) {  // kitty: keypad keys with a ~ form
    kitty_key(n, static_cast<uint8_t>(kmods < 0 ? 0 : kmods), event, 0, out);
    return;
  }
  // Home and End are listed twice because terminals differ in the number they send. A number not
  // in the table gives no key: CSI 15;5~ is Ctrl-F5, while 16 is ignored.
  static const struct {
    int n, fn;
  } kTilde[] = {{1, kHome},    {2, kIns},     {3, kDel},     {4, kEnd},      {5, kPgUp},
                {6, kPgDn},    {7, kHome},    {8, kEnd},     {11, kF1},      {12, kF1 + 1},
                {13, kF1 + 2}, {14, kF1 + 3}, {15, kF1 + 4}, {17, kF1 + 5},  {18, kF1 + 6},
                {19, kF1 + 7}, {20, kF1 + 8}, {21, kF1 + 9}, {23, kF1 + 10}, {24, kF1 + 11}};
  for (const auto& t : kTilde)
    if (t.n == n) {
      functional(t.fn, mods, event, kitty, out);
      return;
    }
}

void KeyDecoder::ss3(std::vector<DecodedKey>& out) {
  uint8_t final = buf_[len_ - 1];
  Params pr = parse_params(buf_ + 2, len_ - 3);
  // Old xterms put the modifier straight after SS3 (ESC O 5 P).
  long m = pr.given[1][0] ? pr.v[1][0] : pr.get(0, 0, 1);
  // ESC O 5 P has only the first field, giving 5 - 1 = 4, Ctrl-F1; in ESC O 1;5 P the second field
  // is used.
  uint8_t mods = bios_mods(m - 1);
  // The letters 'p' to 'y' follow the digits 0 to 9, so the difference is the KeypadKey: 'w' is 7.
  if (final >= 'p' && final <= 'y') {
    keypad_key(final - 'p', mods, 1, false, out);
    return;
  }
  switch (final) {
    case 'A':
      functional(kUp, mods, 1, false, out);
      return;
    case 'B':
      functional(kDown, mods, 1, false, out);
      return;
    case 'C':
      functional(kRight, mods, 1, false, out);
      return;
    case 'D':
      functional(kLeft, mods, 1, false, out);
      return;
    case 'H':
      functional(kHome, mods, 1, false, out);
      return;
    case 'F':
      functional(kEnd, mods, 1, false, out);
      return;
    case 'E':
      keypad_key(kKp5, mods, 1, false, out);
      return;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      // The four letters are consecutive: 'S' - 'P' = 3 gives F4.
      functional(kF1 + final - 'P', mods, 1, false, out);
      return;
    case 'a':
      functional(kUp, kModCtrl, 1, false, out);
      return;  // rxvt Ctrl-arrows
    case 'b':
      functional(kDown, kModCtrl, 1, false, out);
      return;
    case 'c':
      functional(kRight, kModCtrl, 1, false, out);
      return;
    case 'd':
      functional(kLeft, kModCtrl, 1, false, out);
      return;
    case 'n':
      keypad_key(kKpDot, mods, 1, false, out);
      return;
    case 'M':
      keypad_op(ascii::kCr, mods, 1, false, out);
      return;
    case 'j':
      keypad_op('*', mods, 1, false, out);
      return;
    case 'k':
      keypad_op('+', mods, 1, false, out);
      return;
    case 'l':
      keypad_op(',', mods, 1, false, out);
      return;
    case 'm':
      keypad_op('-', mods, 1, false, out);
      return;
    case 'o':
      keypad_op('/', mods, 1, false, out);
      return;
    case 'X':
      keypad_op('=', mods, 1, false, out);
      return;
    default:
      return;
  }
}

// kitty's key numbers beyond Unicode's private use start.
namespace kk {
constexpr long kCapsLock = 57358, kScrollLock = 57359, kNumLock = 57360;
constexpr long kKp0 = 57399, kKpDecimal = 57409, kKpDivide = 57410, kKpMultiply = 57411,
               kKpSubtract = 57412, kKpAdd = 57413, kKpEnter = 57414, kKpEqual = 57415,
               kKpSeparator = 57416, kKpLeft = 57417, kKpBegin = 57427;
constexpr long kLeftShift = 57441, kLeftCtrl = 57442, kLeftAlt = 57443, kRightShift = 57447,
               kRightCtrl = 57448, kRightAlt = 57449;
}  // namespace kk

// Handles modifier and lock keys first, then the keypad, then text beyond ASCII, and last the main
// block. `kmods` is the bit set with the 1 already taken off. csi() also sends xterm's
// modifyOtherKeys form here.
void KeyDecoder::kitty_key(long code, uint8_t kmods, int event, long shifted_key,
                           std::vector<DecodedKey>& out) {
  bool release = event == 3;
  uint8_t mods = bios_mods(kmods);
  // Bit 64 is the host's Caps Lock. It is kept apart from `mods`, as it changes only the case of
  // letters.
  int8_t caps = (kmods & 64) ? 1 : 0;
  switch (code) {
    case kk::kCapsLock:
      out.push_back(make(keys::kScanCaps, 0, held_, held_, release));
      return;
    case kk::kNumLock:
      out.push_back(make(keys::kScanNumLock, 0, held_, held_, release));
      return;
    case kk::kScrollLock:
      out.push_back(make(keys::kScanScrollLock, 0, held_, held_, release));
      return;
    case kk::kLeftShift:
    case kk::kRightShift:
    case kk::kLeftCtrl:
    case kk::kRightCtrl:
    case kk::kLeftAlt:
    case kk::kRightAlt: {
      uint8_t bit = 0, scan = 0;
      // The two Shift keys have a bit and a scan code each, while left and right Ctrl share
      // theirs, and so do the Alt keys.
      if (code == kk::kLeftShift)
        bit = kShiftLeft, scan = keys::kScanLeftShift;
      else if (code == kk::kRightShift)
        bit = kShiftRight, scan = keys::kScanRightShift;
      else if (code == kk::kLeftCtrl || code == kk::kRightCtrl)
        bit = kModCtrl, scan = keys::kScanCtrl;
      else
        bit = kModAlt, scan = keys::kScanAlt;
      // held_ is changed before the event is made, so the event already shows the modifier as down
      // on a press and up on a release.
      held_ = release ? (held_ & ~bit) : (held_ | bit);
      out.push_back(make(scan, 0, held_, held_, release));
      return;
    }
    default:
      break;
  }
  held_ = mods;
  bool kitty = true;
  if (code >= kk::kKp0 && code <= kk::kKpDecimal) {
    // The codes run from 0 to 9 and then the decimal point, in KeypadKey order: 57406 - 57399 = 7.
    keypad_key(static_cast<int>(code - kk::kKp0), mods, event, kitty, out);
    out.back().caps = caps;
    return;
  }
  if (code >= kk::kKpLeft && code <= kk::kKpBegin) {
    // The same keys with the host's Num Lock off: by position.
    static const int8_t kPos[] = {kKp4, kKp6, kKp8, kKp2,   kKp9, kKp3,
                                  kKp7, kKp1, kKp0, kKpDot, kKp5};
    // kPos follows kitty's order, starting with Left: 57419 is 2 past kKpLeft, which is Up, the 8
    // key.
    keypad_key(kPos[code - kk::kKpLeft], mods, event, kitty, out);
    out.back().caps = caps;
    return;
  }
  static const struct {
    long code;
    uint8_t ch;
  } kOps[] = {{kk::kKpDivide, '/'},   {kk::kKpMultiply, '*'},     {kk::kKpSubtract, '-'},
              {kk::kKpAdd, '+'},      {kk::kKpEnter, ascii::kCr}, {kk::kKpEqual, '='},
              {kk::kKpSeparator, ','}};
  for (const auto& op : kOps)
    if (op.code == code) {
      // Each character in kOps must also be in kKeypadOps, so that keypad_op() adds an event.
      // Otherwise out.back() would be some earlier key, or `out` might be empty.
      keypad_op(op.ch, mods, event, kitty, out);
      out.back().caps = caps;
      return;
    }
  if (code >= 0x80 || code <= 0) {
    // Only presses without Alt or Ctrl type text; a release or such a combination gives no event.
    if (!release && code >= 0xA0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) &&
        !(mods & (kModAlt | kModCtrl))) {
      int c = unicode_to_cp437_high(static_cast<uint32_t>(code));
      out.push_back(make(0, c < 0 ? keys::kTextChar : static_cast<KeyCode>(c), mods, mods, false));
      out.back().ev.text = static_cast<uint32_t>(code);
    }
    return;
  }
  uint8_t base = static_cast<uint8_t>(code);
  // The tables know only the unshifted key, so a capital is folded to its small letter and Shift
  // is taken from the modifiers alone.
  if (base >= 'A' && base <= 'Z') base += 32;
  if (scan_of(base) == 0) return;
  (void)shifted_key;
  // The code names the key and not the character, so Shift and Caps are applied here: CSI 97;66u
  // has bits 65, Shift and Caps, and gives 1E61, a small 'a'.
  DecodedKey k = make(scan_of(base), main_key(base, mods, caps == 1), mods, mods, release);
  k.caps = caps;
  out.push_back(k);
}

}  // namespace orn::linuxhost
