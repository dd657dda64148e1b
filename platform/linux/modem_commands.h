// The command side of the emulated Hayes modem, without I/O: the settings
// AT commands change, one command line run against them, and the result
// codes as the modem words them (verbose or numeric, by the X level).
#pragma once

#include <cstdint>
#include <string>

namespace orn::linuxhost {

enum class ModemResult {
  kOk = 0,
  kConnect = 1,
  kRing = 2,
  kNoCarrier = 3,
  kError = 4,
  kNoDialtone = 6,
  kBusy = 7,
  kNoAnswer = 8,
};

struct ModemConfig {
  bool echo = true;
  bool verbose = true;
  bool quiet = false;
  int x_level = 4;
  uint8_t s[40]{};
  ModemConfig() { reset(); }
  void reset();
  char escape_char() const { return static_cast<char>(s[2]); }
  char cr() const { return static_cast<char>(s[3]); }
  char lf() const { return static_cast<char>(s[4]); }
  char backspace() const { return static_cast<char>(s[5]); }
  int ring_seconds() const { return s[6]; }
  int answer_seconds() const { return s[7]; }
  int guard_ms() const { return s[12] * 20; }
};

// What a command line asks for, besides the settings it changed.
struct AtOutcome {
  bool hang_up = false;  // ATH, ATZ: end the call first
  bool dial = false;     // ATD: `number` is the rest of the line
  bool online = false;   // ATO: back to the call
  std::string number;
  std::string info;  // lines the command printed (ATI, ATS?)
  ModemResult result = ModemResult::kOk;
};

// Runs the text after "AT" (and before the carriage return).
AtOutcome run_at_line(ModemConfig& cfg, const std::string& commands);

// The result as the modem sends it; `bps` is the speed of a CONNECT.
// Empty when result codes are off.
std::string format_result(const ModemConfig& cfg, ModemResult r, long bps = 0);

}  // namespace orn::linuxhost
