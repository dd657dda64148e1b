/*
 * Resolves dialled text into a ModemTarget. Text holding a colon is taken as an address; otherwise
 * its digits are compared with the directory's lines until the first match. Both routes end in
 * entry_target, which picks the kind from the prefix, but a dialled exec: is refused before that,
 * so a command can come only from the directory.
 */
#include "platform/linux/modem_directory.h"

#include <sstream>

#include "platform/linux/lines.h"

namespace orn::linuxhost {

namespace {

std::string digits_of(const std::string& s) {
  std::string d;
  for (char c : s)
    if (c >= '0' && c <= '9') d += c;
  return d;
}

std::string trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

ModemTarget entry_target(const std::string& text) {
  if (starts_with(text, "exec:") && text.size() > 5) return {ModemTarget::kExec, text.substr(5)};
  if (starts_with(text, "telnet:")) {
    std::string error, address = telnet_address(std::string_view(text).substr(7), error);
    return {address.empty() ? ModemTarget::kBad : ModemTarget::kTelnet, address};
  }
  std::string addr = text.rfind("tcp:", 0) == 0 ? text.substr(4) : text;
  if (addr.find(':') == std::string::npos) return {ModemTarget::kBad, {}};
  return {ModemTarget::kTcp, addr};
}

}  // namespace

ModemTarget find_modem_target(const std::string& dialled, const std::string* directory) {
  std::string d = trimmed(dialled);
  bool tone_or_pulse = !d.empty() && (d[0] == 'T' || d[0] == 't' || d[0] == 'P' || d[0] == 'p');
  // "T5551234" loses its first letter, but tcp: and telnet: begin with t as well and would be cut
  // to "cp:" and "elnet:".
  if (tone_or_pulse && !starts_with(d, "tcp:") && !starts_with(d, "telnet:")) d.erase(0, 1);
  d = trimmed(d);
  if (d.find(':') != std::string::npos) {
    // Only an address can be dialled this way; commands come from the
    // directory the user wrote.
    if (d.rfind("exec:", 0) == 0) return {ModemTarget::kBad, {}};
    return entry_target(d);
  }
  std::string number = digits_of(d);
  if (number.empty()) return {ModemTarget::kBad, {}};
  if (!directory) return {ModemTarget::kNoDirectory, {}};
  std::istringstream in(*directory);
  std::string line;
  while (std::getline(in, line)) {
    line = trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    // The number may hold blanks: the target is the first word with a colon.
    size_t colon = line.find(':');
    // In "555 1234 host:23" the last blank before the colon is at 8, giving "555 1234" and
    // "host:23"; blanks after the colon, as in an exec: command, stay in the target. Without a
    // colon entry_target answers kBad.
    size_t space = line.find_last_of(" \t", colon == std::string::npos ? line.size() : colon);
    if (space == std::string::npos) continue;
    if (digits_of(line.substr(0, space)) != number) continue;
    return entry_target(trimmed(line.substr(space)));
  }
  return {ModemTarget::kUnknown, {}};
}

}  // namespace orn::linuxhost
