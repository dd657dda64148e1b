// The command line: orn [--com1 SPEC] [--com2 SPEC] [--speed BPS]
// [--printer SPEC] [--mono] [--utf8] [--replay FILE [--dump-screen[=attrs]]]
// [CONFIG | DEVICE[,BPS[,FORMAT]] | SPEC], and orn --list.  A lone device
// or line SPEC is COM1's, as --com1 would name it.
#pragma once

#include <string>

namespace orn {

struct CommandLine {
  std::string com1, com2, printer;
  bool com1_given = false, com2_given = false;  // on the command line itself
  std::string speed_arg;
  long speed = 0;  // --speed's, 0 when not given
  bool mono = false;
  bool utf8 = false;  // the host speaks UTF-8, whatever the configuration says
  std::string replay;
  int dump_screen = 0;  // 1 text, 2 text and attributes
  std::string config;
  bool help = false, version = false;
  bool list = false;  // --list: the machine's serial devices
};

// Environment fallbacks (ORN_COM1, ORN_COM2, ORN_PRINTER) are read by the
// caller.  Returns false with a one-line `error` naming the bad argument.
bool parse_command_line(int argc, char** argv, CommandLine& cl, std::string& error);
// The line kinds' part comes from their rows (platform/line_kinds.h).
std::string usage_text();

}  // namespace orn
