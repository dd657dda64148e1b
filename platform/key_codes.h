// BIOS KeyCodes by name: scan code in the high byte, character in the low
// byte (0 for Alt letters and function keys).  Every module names keys
// from here.
#pragma once

#include <cstdint>

namespace orn {

using KeyCode = uint16_t;

constexpr uint8_t key_scan(KeyCode k) { return static_cast<uint8_t>(k >> 8); }
constexpr uint8_t key_char(KeyCode k) { return static_cast<uint8_t>(k & 0xFF); }

namespace keys {
constexpr KeyCode kEsc = 0x011B, kEnter = 0x1C0D, kKeypadEnter = 0xE00D, kBackspace = 0x0E08,
                  kCtrlBackspace = 0x0E7F, kTab = 0x0F09, kShiftTab = 0x0F00, kSpace = 0x3920;
constexpr KeyCode kUp = 0x4800, kDown = 0x5000, kLeft = 0x4B00, kRight = 0x4D00, kHome = 0x4700,
                  kEnd = 0x4F00, kPgUp = 0x4900, kPgDn = 0x5100, kIns = 0x5200, kDel = 0x5300;
constexpr KeyCode kKeypadPlus = 0x4E2B, kKeypadMinus = 0x4A2D;
constexpr KeyCode kF1 = 0x3B00, kF2 = 0x3C00, kF3 = 0x3D00, kF4 = 0x3E00, kF5 = 0x3F00,
                  kF6 = 0x4000, kF7 = 0x4100, kF8 = 0x4200, kF9 = 0x4300, kF10 = 0x4400;
constexpr KeyCode kCtrlF1 = 0x5E00, kAltF1 = 0x6800, kAltF10 = 0x7100;
constexpr KeyCode kCtrlU = 0x1615, kCtrlX = 0x2D18, kCtrlC = 0x2E03;
constexpr KeyCode kAltX = 0x2D00, kAltF = 0x2100, kAltS = 0x1F00, kAltM = 0x3200, kAltH = 0x2300,
                  kAltK = 0x2500, kAltL = 0x2600, kAltP = 0x1900;
}  // namespace keys

}  // namespace orn
