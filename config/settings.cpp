/*
 * Builds the start values of a session's settings and copies text into their fixed-size fields,
 * and because the record is zeroed first, a field not set by name starts as 0 or an empty string.
 */
#include "config/settings.h"

#include <cstring>

#include "platform/ascii.h"
#include "platform/com_ports.h"

namespace orn {

void set_text(char* field, size_t cap, const char* src) {
  if (cap == 0) return;
  size_t n = src ? std::strlen(src) : 0;
  // One byte is kept for the NUL: a 41-byte field takes 40 characters of a longer source.
  if (n > cap - 1) n = cap - 1;
  if (n) std::memcpy(field, src, n);
  field[n] = '\0';
}

SessionSettings default_settings() {
  SessionSettings s{};
  s.dial_wait = 45;
  s.dial_pulse = 0;
  s.word_length_code = 3;
  s.stop_bits_code = 0;
  s.parity_code = 0;
  s.speed_bps = 1200;
  s.port_base = kCom1Base;
  s.flow_cts = 0;
  s.backspace_code = ascii::kDel;
  s.enter_code = ascii::kCr;
  s.bell_on = 1;
  s.autowrap = 1;
  s.cursor_start_line = 0;
  s.terminal_level = 200;
  s.status_line_on = 0;
  s.fore_colour = 7;
  s.back_colour = 0;
  s.bold_colour = 0;
  s.dec_charset = 1;
  s.zmodem_autostart = 1;
  s.allow_overwrite = 0;
  s.scrollback_lines = kDefaultScrollbackLines;
  s.reconnect = 1;
  s.zmodem_resume = 0;
  s.utf8 = 0;
  s.timestamps = 0;
  return s;
}

void reset_settings(SessionSettings& s) { s = default_settings(); }

}  // namespace orn
