// Arbitrary configuration file contents through the reader.  Every text
// field must end with a NUL inside its width, and what the writer makes of
// the result must read back to the same settings.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/config_file.h"
#include "platform/device_spec.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// N is deduced from the array itself, so the search covers exactly the field's width; a field
// filled to its last byte without a NUL aborts the run.
template <size_t N>
void check_text(const char (&field)[N]) {
  check(std::memchr(field, 0, N) != nullptr);
}

void check_fields(const orn::SessionSettings& s) {
  check_text(s.system_name);
  check_text(s.login_file);
  check_text(s.modem_init);
  for (const auto& n : s.phone_numbers) check_text(n);
  for (const auto& f : s.function_keys) check_text(f);
  check(s.word_length_code <= 3 && s.stop_bits_code <= 1);
  // Parity code 2 is the one two-bit value that must not come out of the reader.
  check(s.parity_code == 0 || s.parity_code == 1 || s.parity_code == 3);
  check(s.speed_bps >= orn::kMinBps && s.speed_bps <= orn::kMaxBps);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An empty input has no option byte, and size - 1 below would wrap round.
  if (size == 0) return 0;
  orn::ReaderOptions opt;
  opt.colour_adapter = (data[0] & 1) == 0;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  orn::SessionSettings s;
  orn::reset_settings(s);
  orn::PendingConfig p;
  orn::apply_config_text(text, s, p, opt);
  check_fields(s);
  // The reader leaves these two apart from the settings, and a negative value changes nothing.
  // They are merged before formatting so that the writer sees them.
  if (p.status_line_on >= 0) s.status_line_on = static_cast<uint8_t>(p.status_line_on);
  if (p.bold_colour >= 0) s.bold_colour = static_cast<uint16_t>(p.bold_colour);

  std::string written = orn::format_configuration(s, s.port_base, 7, p.line_spec);
  orn::SessionSettings r;
  orn::reset_settings(r);
  orn::PendingConfig q;
  orn::ReaderOptions colour;
  orn::apply_config_text(written, r, q, colour);
  check_fields(r);
  if (q.status_line_on >= 0) r.status_line_on = static_cast<uint8_t>(q.status_line_on);
  if (q.bold_colour >= 0) r.bold_colour = static_cast<uint16_t>(q.bold_colour);
  // Texts are compared, not settings: odd input may be normalised by the first pass, but a second
  // pass must change nothing more.
  check(orn::format_configuration(r, r.port_base, 7, q.line_spec) == written);
  return 0;
}
