// Host keyboard bytes to PC keyboard events.
//
// The user's terminal sends characters, control bytes and escape sequences
// (xterm CSI and SS3 forms with their ;2 ;3 ;5 modifier parameters, the
// application-keypad SS3 forms, rxvt and Linux-console variants, and the
// kitty keyboard protocol's CSI ... u reports with press and release).
// KeyDecoder turns them into what a PC keyboard would have produced: the
// scan code of the key and the KeyCode the non-enhanced BIOS puts in its
// buffer.  It is pure: bytes in, events out; the host arms a short timer
// while pending() is true and calls timeout() when it runs out, which is how
// a lone Esc is told from the start of a sequence.
//
// Keypad digit keys depend on the BIOS Num Lock flag at the moment they are
// delivered (the program owns that flag), so they come out with `keypad`
// set and the host resolves them with keypad_event().
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace orn::linuxhost {

// Modifier bits, as in the BIOS shift-flag byte.
constexpr uint8_t kModShift = kShiftLeft, kModCtrl = kShiftCtrl, kModAlt = kShiftAlt;
constexpr uint8_t kModMask = kShiftRight | kShiftLeft | kShiftCtrl | kShiftAlt;

// Keypad keys by position, for keypad_event().
enum KeypadKey : int8_t {
  kKp0,
  kKp1,
  kKp2,
  kKp3,
  kKp4,
  kKp5,
  kKp6,
  kKp7,
  kKp8,
  kKp9,
  kKpDot,
  kKpNone = -1,
};

struct DecodedKey {
  KeyEvent ev;
  uint8_t mods_during = 0;  // modifier bits held while the key is delivered
  uint8_t mods_after = 0;   // and afterwards (kitty reports releases)
  int8_t keypad = kKpNone;  // a keypad digit or '.': resolve at delivery
  int8_t caps = -1;         // kitty: the host's Caps Lock state (0/1), else -1
};

// The BIOS translation of a keypad digit or '.': digits when Num Lock
// (inverted by Shift) is on, else the cursor/editing codes.
KeyEvent keypad_event(int keypad, uint8_t mods, bool num_lock, bool release);

class KeyDecoder {
 public:
  // Appends the keys the bytes complete to `out`.
  void feed(const uint8_t* p, size_t n, std::vector<DecodedKey>& out);
  // An incomplete sequence (or a lone Esc) is waiting for more bytes.
  bool pending() const { return len_ > 0 || u8_len_ > 0; }
  // The Esc timer ran out: what is pending is taken as typed.
  void timeout(std::vector<DecodedKey>& out);

  // The terminal answered the kitty keyboard query (CSI ? flags u).
  bool kitty_reported() const { return kitty_reported_; }
  // The terminal answered the primary device attributes query.
  bool attributes_reported() const { return da_reported_; }

 private:
  void byte(uint8_t b, std::vector<DecodedKey>& out);
  void plain(uint8_t b, uint8_t mods, std::vector<DecodedKey>& out);
  void csi(std::vector<DecodedKey>& out);
  void ss3(std::vector<DecodedKey>& out);
  void kitty_key(long code, uint8_t mods, int event, long shifted, std::vector<DecodedKey>& out);
  void unicode(uint32_t cp, std::vector<DecodedKey>& out);
  void unicode_byte(uint8_t b, std::vector<DecodedKey>& out);
  void utf8_flush(std::vector<DecodedKey>& out);

  // The sequence being collected, starting with ESC.
  uint8_t buf_[48];
  size_t len_ = 0;
  // A UTF-8 character being collected.
  uint8_t u8_[4];
  int u8_len_ = 0, u8_need_ = 0;
  bool discarding_ = false;
  uint8_t held_ = 0;  // kitty: modifiers held down
  bool kitty_reported_ = false;
  bool da_reported_ = false;
};

}  // namespace orn::linuxhost
