/*
 * Turns the arguments into a CommandLine record and builds the usage text. Each argument is
 * offered first to take_value, which looks it up in a table of options that carry a value, then
 * compared with the plain flags, and what is left becomes the configuration name. Checks that
 * involve several options wait until the loop is over, so options may come in any order. The first
 * problem ends the parse with a message, and the record may be partly filled by then.
 */
#include "core/cli.h"

#include <utility>

#include "platform/device_spec.h"
#include "platform/file_status.h"
#include "platform/line_kinds.h"

namespace orn {

namespace {

// The member pointer lets one loop store any row's value in its own string of CommandLine, so
// another option with a text value needs just a row here.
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

// Reports three outcomes: false means `error` is set, true with `matched` means the value is
// stored, and true without `matched` leaves the argument to the caller. A value given as a
// separate argument moves the caller's `i` onto it, so the loop does not read it again.
bool take_value(const std::string& arg, int& i, int argc, char** argv, CommandLine& cl,
                std::string& error, bool& matched) {
  for (const ValueOption& o : kValueOptions) {
    std::string name = o.name;
    std::string value;
    // The alias is checked for being empty first, or an empty argument would equal the "" of a row
    // without one.
    if (arg == name || (*o.alias && arg == o.alias)) {
      if (i + 1 >= argc) {
        error = "orn: " + arg + " needs a value";
        matched = true;
        return false;
      }
      value = argv[++i];
    } else if (arg.rfind(name + "=", 0) == 0) {
      // For "--speed=9600" the name is 7 characters long, so the value starts at index 8. An alias
      // has no such form: "-b=9600" matches no row and ends as an unknown option.
      value = arg.substr(name.size() + 1);
    } else {
      continue;
    }
    matched = true;
    if (value.empty()) {
      error = "orn: " + name + " needs a value";
      return false;
    }
    // An option given twice keeps its last value.
    cl.*o.field = value;
    return true;
  }
  matched = false;
  return true;
}

// A lone argument names the line to start on rather than a configuration
// when it is a SPEC of a kind with a prefix or a character device (with
// its ,BPS[,FORMAT]); a path under /dev/ counts as one too, so an adapter
// that is not plugged in is reported as a device that cannot be opened.
bool names_a_line(const std::string& arg) {
  if (*line_kind_of(arg).prefix) return true;
  DeviceSpec device;
  // The result is ignored because only the path matters here; an argument taken as a line goes
  // through check_line_spec later, as --com1's does.
  parse_device_spec(arg, device);
  return device.path.rfind("/dev/", 0) == 0 || is_char_device(device.path);
}

}  // namespace

std::string usage_text() {
  return "usage: orn [--com1 SPEC] [--com2 SPEC] [-b|--speed BPS] [--printer SPEC] [--mono]\n"
         "           [--utf8] [CONFIG | DEVICE[,BPS[,FORMAT]] | SPEC]\n"
         "       orn --list\n"
         "       orn --replay FILE [--utf8] [--dump-screen[=attrs]]\n"
         "  SPEC for a line:\n" +
         line_kinds_help(4) +
         "    a device path may end in ,BPS or ,BPS,FORMAT (FORMAT as 8N1, 7E1, 8N2)\n"
         "  A device or SPEC given alone is COM1's line (orn /dev/ttyUSB0,115200).\n"
         "  --speed BPS: the speed of the line ORN starts on (50 to 4000000)\n"
         "  A speed or format given here wins over the configuration's for the run.\n"
         "  --utf8: the host speaks UTF-8 (as utf8=on in every configuration of the run)\n"
         "  --list, -l: the serial devices (driver, USB ids, by-id names, lock holder)\n"
         "  Keys while connected: Alt-E local echo, Alt-N Enter sends CR or LF,\n"
         "    Alt-B Backspace sends DEL or BS, Ctrl-Q sends keys held by a device's\n"
         "    XOFF; Alt-K lists every key of ORN's own.\n" +
         "  SPEC for the printer: a file to append to, or |COMMAND to pipe into\n"
         "  --mono: the screen as a monochrome adapter shows it (white, bright, underline)\n"
         "  CONFIG: a configuration file (.VT is added when the name has no '.')\n"
         "  Environment: ORN_COM1, ORN_COM2, ORN_PRINTER, VT_DIR, KERMIT_DIR, ZNULLS, COMSPEC,\n"
         "    ORN_MODEM_DIRECTORY (the modem: line's phone directory),\n"
         "    ORN_LINE_LOCALE (the locale an exec: program runs in; else C, or with --utf8\n"
         "    your UTF-8 locale, else C.UTF-8)\n";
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
    } else if (arg == "--list" || arg == "-l") {
      cl.list = true;
    } else if (arg == "--mono") {
      cl.mono = true;
    } else if (arg == "--utf8") {
      cl.utf8 = true;
    } else if (arg == "--dump-screen") {
      cl.dump_screen = 1;
    } else if (arg == "--dump-screen=attrs") {
      cl.dump_screen = 2;
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" does not get here: the length test lets it through as a configuration name.
      error = "orn: unknown option '" + arg + "' (try --help)";
      return false;
    } else if (cl.config.empty()) {
      cl.config = arg;
    } else {
      error = "orn: more than one configuration named ('" + arg + "')";
      return false;
    }
  }
  // Done after the loop, so a --com1 that follows the device on the command line is still seen as
  // a second line for COM1.
  if (!cl.config.empty() && names_a_line(cl.config)) {
    if (!cl.com1.empty()) {
      error = "orn: two lines for COM1 ('" + cl.com1 + "' and '" + cl.config + "')";
      return false;
    }
    // A moved-from string has an unspecified value, so it is cleared to make sure no configuration
    // name remains.
    cl.com1 = std::move(cl.config);
    cl.config.clear();
  }
  for (const std::string* spec : {&cl.com1, &cl.com2}) {
    std::string why = spec->empty() ? "" : check_line_spec(*spec);
    if (!why.empty()) {
      error = "orn: bad line '" + *spec + "': " + why;
      return false;
    }
  }
  if (!cl.speed_arg.empty()) {
    // An empty `why` means success. Without --speed, cl.speed stays 0, which line_overrides takes
    // as no override.
    if (std::string why = parse_bps(cl.speed_arg, cl.speed); !why.empty()) {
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
