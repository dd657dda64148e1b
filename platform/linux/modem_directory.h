// Where a number dialled on the emulated modem leads: a phone directory of
// lines "NUMBER HOST:PORT", "NUMBER telnet:HOST[:PORT]" or
// "NUMBER exec:COMMAND" (blank lines and lines
// starting with "#" skipped; numbers compared by their digits), or an
// address written in the dial string itself.
#pragma once

#include <string>

namespace orn::linuxhost {

struct ModemTarget {
  enum Kind {
    kTcp,          // `where` is HOST:PORT
    kTelnet,       // `where` is HOST:PORT, spoken to in telnet
    kExec,         // `where` is a shell command
    kUnknown,      // no directory entry: nobody answers
    kNoDirectory,  // a number, but no directory to look it up in
    kBad,          // nothing dialable
  };
  Kind kind = kBad;
  std::string where;
};

// `dialled` is what followed ATD; `directory` the directory's text, or
// null when there is none.
ModemTarget find_modem_target(const std::string& dialled, const std::string* directory);

}  // namespace orn::linuxhost
