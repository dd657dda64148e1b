// The line's speed and format named on the command line: they win over
// the configuration's for the run, on the port the session starts on.
#pragma once

#include "platform/line.h"

namespace orn {

struct Context;
struct CommandLine;

struct LineOverride {
  long bps = 0;  // 0 keeps the configuration's
  bool has_format = false;
  LineFormat format;
};

struct LineOverrides {
  LineOverride port[2];  // COM1, COM2
  bool utf8 = false;     // --utf8: every configuration of the run speaks UTF-8
};

// What a device SPEC's ",BPS[,FORMAT]" and --speed name; --speed wins.
// The command line has been checked.
LineOverrides line_overrides(const CommandLine& cl);
// Sets the session settings' speed and format for its port.
void apply_line_override(Context& ctx, const LineOverrides& o);

}  // namespace orn
