/*
 * Runs the text of one AT command line against a ModemConfig and words the modem's replies.
 * run_at_line walks the line from left to right, changes the config in place and leaves what the
 * caller has to act on (dial, hang up, go online, info text) in an AtOutcome. format_result turns
 * a result into the reply text under the quiet, verbose and X settings held in that same config.
 */
#include "platform/linux/modem_commands.h"

#include <cctype>
#include <cstdio>

namespace orn::linuxhost {

namespace {

struct Speed {
  long bps;
  int code;
};
// The CONNECT codes by speed; 300 is plain CONNECT.
constexpr Speed kSpeeds[] = {{300, 1},    {1200, 5},   {2400, 10},  {4800, 11},
                             {7200, 13},  {9600, 12},  {12000, 14}, {14400, 15},
                             {19200, 16}, {38400, 17}, {57600, 18}, {115200, 19}};

const char* result_text(ModemResult r) {
  switch (r) {
    case ModemResult::kOk:
      return "OK";
    case ModemResult::kConnect:
      return "CONNECT";
    case ModemResult::kRing:
      return "RING";
    case ModemResult::kNoCarrier:
      return "NO CARRIER";
    case ModemResult::kError:
      return "ERROR";
    case ModemResult::kNoDialtone:
      return "NO DIALTONE";
    case ModemResult::kBusy:
      return "BUSY";
    case ModemResult::kNoAnswer:
      return "NO ANSWER";
  }
  return "ERROR";
}

// What a low X level reports instead of the codes it does not know.
ModemResult by_level(int x, ModemResult r) {
  // NO DIALTONE survives only at X2 and X4, BUSY and NO ANSWER from X3 up; so X3 reports a missing
  // dial tone as NO CARRIER.
  if (r == ModemResult::kNoDialtone && x != 2 && x != 4) return ModemResult::kNoCarrier;
  if ((r == ModemResult::kBusy || r == ModemResult::kNoAnswer) && x < 3)
    return ModemResult::kNoCarrier;
  return r;
}

// Reads the digits at `i` (0 without any).
int number_at(const std::string& s, size_t& i) {
  int v = 0;
  // The bound keeps `v` below 10000, so a long run of digits cannot overflow. "12345" yields 1234
  // and leaves the 5 for the caller, which rejects it as a command.
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && v < 1000)
    v = v * 10 + (s[i++] - '0');
  return v;
}

bool s_register(ModemConfig& cfg, const std::string& line, size_t& i, AtOutcome& out) {
  int reg = number_at(line, i);
  // Checked before either branch indexes cfg.s. A bare "S7" passes too and changes nothing.
  if (reg >= static_cast<int>(sizeof cfg.s)) return false;
  if (i < line.size() && line[i] == '=') {
    ++i;
    int v = number_at(line, i);
    if (v > 255) return false;
    cfg.s[reg] = static_cast<uint8_t>(v);
  } else if (i < line.size() && line[i] == '?') {
    ++i;
    char text[8];
    std::snprintf(text, sizeof text, "%03d", cfg.s[reg]);
    out.info += text;
    out.info += "\r\n";
  }
  return true;
}

AtOutcome error_outcome() {
  AtOutcome o;
  o.result = ModemResult::kError;
  return o;
}

}  // namespace

void ModemConfig::reset() {
  echo = true;
  verbose = true;
  quiet = false;
  x_level = 4;
  for (auto& r : s) r = 0;
  s[2] = '+';
  s[3] = '\r';
  s[4] = '\n';
  s[5] = 8;
  s[6] = 2;
  s[7] = 50;
  s[8] = 2;
  s[10] = 14;
  s[12] = 50;
}

// `line` comes without its leading "AT", as an A here means answer. An error discards the outcome
// gathered so far but not the settings: "E0X9" returns ERROR with echo already off.
AtOutcome run_at_line(ModemConfig& cfg, const std::string& line) {
  AtOutcome out;
  size_t i = 0;
  while (i < line.size()) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(line[i++])));
    if (c == ' ') continue;
    // D takes the rest of the line as the number, in its original case, so no command can follow
    // it.
    if (c == 'D') {
      out.dial = true;
      out.number = line.substr(i);
      return out;
    }
    if (c == 'S') {
      if (!s_register(cfg, line, i, out)) return error_outcome();
      continue;
    }
    if (c == '&') {  // &C, &D, &F, &K, &W ...: all accepted; &F restores the defaults
      if (i >= line.size()) return error_outcome();
      char f = static_cast<char>(std::toupper(static_cast<unsigned char>(line[i++])));
      // The value is unused, but its digits must be consumed: in "&C1" the 1 would otherwise be
      // read as an unknown command.
      number_at(line, i);
      if (f == 'F') cfg.reset();
      continue;
    }
    // A missing number counts as 0, so "E" means "E0" and "H" hangs up.
    int v = number_at(line, i);
    switch (c) {
      case 'E':
        cfg.echo = v != 0;
        break;
      case 'V':
        cfg.verbose = v != 0;
        break;
      case 'Q':
        cfg.quiet = v != 0;
        break;
      case 'X':
        if (v > 4) return error_outcome();
        cfg.x_level = v;
        break;
      case 'H':
        out.hang_up = v == 0;
        break;
      case 'Z':
        cfg.reset();
        out.hang_up = true;
        break;
      case 'O':
        out.online = true;
        return out;
      case 'I':
        out.info += "ORN modem line\r\n";
        break;
      case 'A':  // nobody calls in
        out.result = ModemResult::kNoCarrier;
        return out;
      case 'B':
      case 'C':
      case 'L':
      case 'M':
      case 'N':
      case 'P':
      case 'T':
      case 'W':
      case 'Y':
        break;
      default:
        return error_outcome();
    }
  }
  return out;
}

std::string format_result(const ModemConfig& cfg, ModemResult r, long bps) {
  if (cfg.quiet) return {};
  // Lowered before the code and text are taken, so both forms agree.
  r = by_level(cfg.x_level, r);
  int code = static_cast<int>(r);
  std::string text = result_text(r);
  if (r == ModemResult::kConnect && cfg.x_level > 0) {
    // At X1 and above, 9600 gives code 12 or "CONNECT 9600". A speed outside the table keeps the
    // plain CONNECT code, though the text still names it.
    for (const Speed& s : kSpeeds)
      if (s.bps == bps) code = s.code;
    if (bps != 300 && bps > 0) text += " " + std::to_string(bps);
  }
  if (!cfg.verbose) return std::to_string(code) + cfg.cr();
  return std::string{cfg.cr(), cfg.lf()} + text + cfg.cr() + cfg.lf();
}

}  // namespace orn::linuxhost
