/*
 * Reads a device spec and its speed and format parts. Each parser returns an empty string on
 * success and otherwise a text saying what was expected, which the spec parser passes up
 * unchanged.
 */
#include "platform/device_spec.h"

#include <charconv>

namespace orn {

std::string parse_bps(std::string_view text, long& bps) {
  long v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars takes no leading space or plus sign, and the end test rejects trailing text as in
  // 9600x. The caller's bps is written after the range test too.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v <= 0)
    return "a speed in bits per second, not '" + std::string(text) + "'";
  if (v < kMinBps || v > kMaxBps)
    return "a speed from " + std::to_string(kMinBps) + " to " + std::to_string(kMaxBps) +
           " bit/s, not " + std::string(text);
  bps = v;
  return {};
}

std::string parse_line_format(std::string_view text, LineFormat& f) {
  constexpr std::string_view kParities = "NEOMS";
  // Clearing bit 20h folds a lower-case parity letter, so 7e1 is stored as 7, E, 1.
  bool ok = text.size() == 3 && text[0] >= '5' && text[0] <= '8' &&
            kParities.find(static_cast<char>(text[1] & ~0x20)) != std::string_view::npos &&
            (text[2] == '1' || text[2] == '2');
  if (!ok)
    return "a format as 8N1 (data bits 5-8, parity N/E/O/M/S, stop bits 1/2), not '" +
           std::string(text) + "'";
  f.data_bits = text[0] - '0';
  f.parity = static_cast<char>(text[1] & ~0x20);
  f.stop_bits = text[2] - '0';
  return {};
}

std::string parse_device_spec(std::string_view spec, DeviceSpec& out) {
  size_t slash = spec.rfind('/');
  size_t comma = spec.find(',', slash == std::string_view::npos ? 0 : slash);
  // Reset first, so a spec without a comma keeps the defaults; after a failure out may be partly
  // filled.
  out = DeviceSpec{};
  out.path = std::string(spec.substr(0, comma));
  if (comma == std::string_view::npos) return {};
  std::string_view rest = spec.substr(comma + 1);
  size_t next = rest.find(',');
  if (std::string why = parse_bps(rest.substr(0, next), out.bps); !why.empty()) return why;
  out.format.bits_per_second = out.bps;
  if (next == std::string_view::npos) return {};
  out.has_format = true;
  return parse_line_format(rest.substr(next + 1), out.format);
}

}  // namespace orn
