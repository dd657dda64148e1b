// The session's settings: line, terminal behaviour, colours, function-key
// strings, system name, phone numbers, login script and modem string.
// Text fields hold their stated number of characters plus the NUL.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orn {

struct SessionSettings {
  char system_name[21];
  char phone_numbers[10][41];
  int16_t dial_wait;
  uint16_t dial_pulse;
  char login_file[256];
  char modem_init[33];
  uint16_t word_length_code;
  uint16_t stop_bits_code;
  uint16_t parity_code;
  // The line's speed in bits per second (kMinBps to kMaxBps).
  uint32_t speed_bps;
  uint16_t port_base;
  uint16_t flow_cts;
  uint8_t backspace_code;
  uint8_t enter_code;
  uint8_t bell_on;
  uint8_t autowrap;
  int16_t cursor_start_line;
  uint8_t terminal_level;
  uint8_t status_line_on;
  uint16_t fore_colour;
  uint16_t back_colour;
  uint16_t bold_colour;
  uint16_t dec_charset;
  char function_keys[10][41];
  // A ZMODEM sender's first header on the terminal starts a receive.
  uint8_t zmodem_autostart;
  // A sender may replace or append to a file that is already there
  // (ZMODEM's ZMCLOB and ZMAPND); otherwise the new file takes a new name.
  uint8_t allow_overwrite;
  // Lines kept of what scrolls off the top of the screen (0: none).
  uint32_t scrollback_lines;
  // A device line that goes away is opened again by itself when it is back.
  uint8_t reconnect;
  // ZMODEM sends ask the receiver to resume (ZCRESUM): one that holds the
  // start of a file takes only the rest.  Off by default, since a receiver
  // may trust the length alone.
  uint8_t zmodem_resume;
  // The host speaks UTF-8: received text is decoded, typed characters
  // beyond ASCII go out encoded, and a line's program runs in a UTF-8
  // locale.  Off: the 8-bit DEC terminal.
  uint8_t utf8;
  // Where received lines get a time stamp: TimeStamps bits.
  uint8_t timestamps;
};

// Received lines stamped with the time on the screen, in the capture log.
enum TimeStamps : uint8_t { kStampScreen = 0x01, kStampLog = 0x02 };

constexpr uint32_t kDefaultScrollbackLines = 3000;
// Bounds the scrollback's memory (160 bytes a line) whatever a file asks.
constexpr uint32_t kMaxScrollbackLines = 100000;

// Every field at its start value: the one place the defaults are written.
SessionSettings default_settings();
// Every field to its start value.
void reset_settings(SessionSettings& s);

// Copies `src` into a fixed field of `cap` bytes, cutting it to fit.
void set_text(char* field, size_t cap, const char* src);
template <size_t N>
void set_text(char (&field)[N], const char* src) {
  set_text(field, N, src);
}

}  // namespace orn
