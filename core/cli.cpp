#include "core/cli.h"

#include "platform/device_spec.h"
#include "platform/line_kinds.h"
#include "serial/comm.h"

namespace orn {

namespace {

struct ValueOption {
  const char* name;
  const char* alias;  // "" for none
  std::string CommandLine::*field;
};
constexpr ValueOption kValueOptions[] = {
    {"--com1", "", &CommandLine::com1},         {"--com2", "", &CommandLine::com2},
    {"--speed", "-b", &CommandLine::speed_arg}, {"--printer", "", &CommandLine::printer},
    {"--replay", "", &CommandLine::replay},
};

std::string speeds_text() {
  std::string text;
  for (int i = 0; i < baud_count(); ++i) text += (i ? ", " : "") + std::to_string(baud_rate(i));
  return text;
}

// Why ORN cannot set `bps`; empty when it can.
std::string check_speed(const std::string& text, long& bps) {
  if (std::string why = parse_bps(text, bps); !why.empty()) return why;
  if (baud_index_of(bps) < 0) return "ORN cannot set " + text + " bit/s (" + speeds_text() + ")";
  return {};
}

bool take_value(const std::string& arg, int& i, int argc, char** argv, CommandLine& cl,
                std::string& error, bool& matched) {
  for (const ValueOption& o : kValueOptions) {
    std::string name = o.name;
    std::string value;
    if (arg == name || (*o.alias && arg == o.alias)) {
      if (i + 1 >= argc) {
        error = "orn: " + arg + " needs a value";
        matched = true;
        return false;
      }
      value = argv[++i];
    } else if (arg.rfind(name + "=", 0) == 0) {
      value = arg.substr(name.size() + 1);
    } else {
      continue;
    }
    matched = true;
    if (value.empty()) {
      error = "orn: " + name + " needs a value";
      return false;
    }
    cl.*o.field = value;
    return true;
  }
  matched = false;
  return true;
}

}  // namespace

std::string check_line_arg(const std::string& spec) {
  if (std::string why = check_line_spec(spec); !why.empty()) return why;
  DeviceSpec device;
  if (*line_kind_of(spec).prefix || !parse_device_spec(spec, device).empty() || device.bps == 0)
    return {};
  long bps = 0;
  return check_speed(std::to_string(device.bps), bps);
}

std::string usage_text() {
  return "usage: orn [--com1 SPEC] [--com2 SPEC] [-b|--speed BPS] [--printer SPEC] [--mono]\n"
         "           [--utf8] [CONFIG]\n"
         "       orn --replay FILE [--utf8] [--dump-screen[=attrs]]\n"
         "  SPEC for a line:\n" +
         line_kinds_help(4) +
         "    a device path may end in ,BPS or ,BPS,FORMAT (FORMAT as 8N1, 7E1, 8N2)\n"
         "  --speed BPS: the speed of the line ORN starts on (110 to 115200)\n"
         "  A speed or format given here wins over the configuration's for the run.\n"
         "  --utf8: the host speaks UTF-8 (as utf8=on in every configuration of the run)\n" +
         "  SPEC for the printer: a file to append to, or |COMMAND to pipe into\n"
         "  CONFIG: a configuration file (.VT is added when the name has no '.')\n"
         "  Environment: ORN_COM1, ORN_COM2, ORN_PRINTER, VT_DIR, KERMIT_DIR, ZNULLS, COMSPEC\n";
}

bool parse_command_line(int argc, char** argv, CommandLine& cl, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool matched = false;
    if (!take_value(arg, i, argc, argv, cl, error, matched)) return false;
    if (matched) continue;
    if (arg == "--help" || arg == "-h") {
      cl.help = true;
    } else if (arg == "--version") {
      cl.version = true;
    } else if (arg == "--mono") {
      cl.mono = true;
    } else if (arg == "--utf8") {
      cl.utf8 = true;
    } else if (arg == "--dump-screen") {
      cl.dump_screen = 1;
    } else if (arg == "--dump-screen=attrs") {
      cl.dump_screen = 2;
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "orn: unknown option '" + arg + "' (try --help)";
      return false;
    } else if (cl.config.empty()) {
      cl.config = arg;
    } else {
      error = "orn: more than one configuration named ('" + arg + "')";
      return false;
    }
  }
  for (const std::string* spec : {&cl.com1, &cl.com2}) {
    std::string why = spec->empty() ? "" : check_line_arg(*spec);
    if (!why.empty()) {
      error = "orn: bad line '" + *spec + "': " + why;
      return false;
    }
  }
  if (!cl.speed_arg.empty()) {
    if (std::string why = check_speed(cl.speed_arg, cl.speed); !why.empty()) {
      error = "orn: bad --speed '" + cl.speed_arg + "': " + why;
      return false;
    }
  }
  if (cl.dump_screen && cl.replay.empty()) {
    error = "orn: --dump-screen needs --replay FILE";
    return false;
  }
  return true;
}

}  // namespace orn
