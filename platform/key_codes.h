// BIOS KeyCodes by name: scan code in the high byte, character in the low
// byte (0 for Alt letters and function keys).  Every module names keys
// from here; a scan code alone is key_scan() of a name, or kScan* for the
// shift and lock keys that have no KeyCode.
#pragma once

#include <cstdint>

namespace orn {

using KeyCode = uint16_t;

constexpr uint8_t key_scan(KeyCode k) { return static_cast<uint8_t>(k >> 8); }
constexpr uint8_t key_char(KeyCode k) { return static_cast<uint8_t>(k & 0xFF); }
constexpr KeyCode key_code(uint8_t scan, uint8_t ch) {
  return static_cast<KeyCode>(scan << 8 | ch);
}

// The scan code of the US key that types the letter `c` (either case); 0
// for any other character.
constexpr uint8_t letter_scan(char c) {
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  constexpr const char* kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  constexpr uint8_t kFirst[] = {0x10, 0x1E, 0x2C};
  for (int r = 0; r < 3; ++r)
    for (int i = 0; kRows[r][i]; ++i)
      if (kRows[r][i] == c) return static_cast<uint8_t>(kFirst[r] + i);
  return 0;
}

namespace keys {
// Main block.
constexpr KeyCode kEsc = 0x011B, kEnter = 0x1C0D, kKeypadEnter = 0xE00D, kBackspace = 0x0E08,
                  kCtrlBackspace = 0x0E7F, kTab = 0x0F09, kShiftTab = 0x0F00, kSpace = 0x3920;
constexpr KeyCode kCtrlEnter = 0x1C0A, kCtrl2 = 0x0300, kCtrl6 = 0x071E, kCtrlMinus = 0x0C1F,
                  kCtrlLeftBracket = 0x1A1B, kCtrlRightBracket = 0x1B1D, kCtrlBackslash = 0x2B1C;
// Gray keys, plain and with Ctrl.
constexpr KeyCode kUp = 0x4800, kDown = 0x5000, kLeft = 0x4B00, kRight = 0x4D00, kHome = 0x4700,
                  kEnd = 0x4F00, kPgUp = 0x4900, kPgDn = 0x5100, kIns = 0x5200, kDel = 0x5300;
constexpr KeyCode kCtrlLeft = 0x7300, kCtrlRight = 0x7400, kCtrlHome = 0x7700, kCtrlEnd = 0x7500,
                  kCtrlPgUp = 0x8400, kCtrlPgDn = 0x7600;
// Keypad: the operators, and the digits as Num Lock makes them.
constexpr KeyCode kKeypadPlus = 0x4E2B, kKeypadMinus = 0x4A2D, kKeypadStar = 0x372A,
                  kKeypadSlash = 0x352F, kKeypadEquals = 0x0D3D, kKeypadComma = 0x332C;
constexpr KeyCode kKeypad0 = 0x5230, kKeypad1 = 0x4F31, kKeypad2 = 0x5032, kKeypad3 = 0x5133,
                  kKeypad4 = 0x4B34, kKeypad5 = 0x4C35, kKeypad6 = 0x4D36, kKeypad7 = 0x4737,
                  kKeypad8 = 0x4838, kKeypad9 = 0x4939, kKeypadDot = 0x532E;
// Shift with gray PgUp and PgDn: the BIOS gives them no code of their own,
// so these are ORN's, which open and page the scrollback.
constexpr KeyCode kShiftPgUp = 0xA700, kShiftPgDn = 0xA800;
// A typed character that code page 437 lacks (the key's text says which):
// ORN's own code, which only a UTF-8 host is sent.
constexpr KeyCode kTextChar = 0xA900;
// Function keys: F1..F10 and their Shift, Ctrl and Alt forms run in steps
// of 0100h.
constexpr KeyCode kF1 = 0x3B00, kF2 = 0x3C00, kF3 = 0x3D00, kF4 = 0x3E00, kF5 = 0x3F00,
                  kF6 = 0x4000, kF7 = 0x4100, kF8 = 0x4200, kF9 = 0x4300, kF10 = 0x4400;
constexpr KeyCode kShiftF1 = 0x5400, kShiftF2 = 0x5500, kShiftF3 = 0x5600, kShiftF4 = 0x5700,
                  kShiftF5 = 0x5800, kShiftF6 = 0x5900, kShiftF7 = 0x5A00, kShiftF8 = 0x5B00,
                  kShiftF9 = 0x5C00, kShiftF10 = 0x5D00;
constexpr KeyCode kCtrlF1 = 0x5E00, kCtrlF10 = 0x6700, kAltF1 = 0x6800, kAltF10 = 0x7100;
constexpr KeyCode kStep = 0x0100;  // from one function key to the next
// Control letters the tools read.
constexpr KeyCode kCtrlU = 0x1615, kCtrlX = 0x2D18, kCtrlC = 0x2E03;
// Alt letters of the local commands, and Alt with the top row.
constexpr KeyCode kAltX = 0x2D00, kAltF = 0x2100, kAltS = 0x1F00, kAltM = 0x3200, kAltH = 0x2300,
                  kAltK = 0x2500, kAltL = 0x2600, kAltP = 0x1900, kAltE = 0x1200, kAltN = 0x3100,
                  kAltB = 0x3000;
// Alt letters of the line's views: time stamps and the hex view.
constexpr KeyCode kAltT = 0x1400, kAltV = 0x2F00;
constexpr KeyCode kAlt1 = 0x7800, kAlt0 = 0x8100, kAltMinus = 0x8200, kAltEquals = 0x8300;

// Scan codes of keys without a KeyCode of their own.
constexpr uint8_t kScanLeftShift = 0x2A, kScanRightShift = 0x36, kScanCtrl = 0x1D, kScanAlt = 0x38,
                  kScanCaps = 0x3A, kScanNumLock = 0x45, kScanScrollLock = 0x46, kScanF11 = 0x57,
                  kScanF12 = 0x58;
constexpr uint8_t kScanReleased = 0x80;  // set on a key's release
}  // namespace keys

}  // namespace orn
