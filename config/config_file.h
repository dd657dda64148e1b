// Configuration files: text lines of KEY=value.  The reader applies each
// line to the settings as it comes (colours and the status line wait until
// the whole file is read); the writer writes every setting back in a fixed
// order, so what it writes reads back to the same settings.
#pragma once

#include <cstdint>
#include <string>

#include "config/settings.h"
#include "platform/line.h"

namespace orn {

// What a file asks for that is applied only after the last line.
struct PendingConfig {
  int normal_colour = -1;  // -1: no COLOR line; else 2, 3, 6 or 7
  int bold_colour = -1;    // -1: no BOLD line; 0: no bold colour
  int status_line_on = -1;
  std::string line_spec;  // LINE=SPEC: this configuration's line
};

struct ReaderOptions {
  bool colour_adapter = true;
};

// Applies one line (without its line end) to the settings.
void apply_config_line(const std::string& line, SessionSettings& s, PendingConfig& p,
                       const ReaderOptions& opt);
// A line holds a login name of 255 bytes or a long `line=exec:` command.
constexpr size_t kConfigLineMax = 1024;
// Reads a whole text (LF or CR LF lines, at most kConfigLineMax
// characters each; a longer line continues as the next line).
void apply_config_text(const std::string& text, SessionSettings& s, PendingConfig& p,
                       const ReaderOptions& opt);
// The data bits, parity and stop bits of `f` into the settings.
void set_format_codes(SessionSettings& s, const LineFormat& f);
// The speed and format a device SPEC names after its path
// ("/dev/ttyUSB0,1500000,8N1") into the settings; any other SPEC, or one
// without them, changes nothing.
void apply_spec_format(SessionSettings& s, const std::string& spec);

// The fields a load resets before it reads the file.
void reset_for_load(SessionSettings& s);

// The file's lines for these settings; `port_base` is the port to write,
// `normal_colour` the colour of normal text (the screen may be reversed).
std::string format_configuration(const SessionSettings& s, uint16_t port_base, int normal_colour,
                                 const std::string& line_spec);

// The 8-character status-line label of a session.
std::string session_label(const SessionSettings& s, const char* config_path);

}  // namespace orn
