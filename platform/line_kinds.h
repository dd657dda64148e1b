// The kinds of line a port can be wired to, one row each.  A line SPEC
// names its kind by a prefix ("tcp:HOST:PORT"); the row without a prefix
// (a device path) takes every SPEC no other row claims.  The command line,
// the configuration reader, the usage text and the host all read these
// rows, so a new kind is its own file and one row of the host's table
// (platform/linux/line_table.cpp).  One place still names prefixes of
// its own: the modem's directory (platform/linux/modem_directory.cpp),
// where a kind the modem may call needs its form.  Whether a line loses
// bytes is its endpoint's answer (`LineEndpoint::loses_nothing`, asked
// through `comm_line_lossless`), never a prefix.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/line.h"

namespace orn {

struct LineKind {
  const char* prefix;  // "" for the kind that takes what the others leave
  const char* form;    // how its SPEC is written: "tcp:HOST:PORT"
  const char* help;    // what it is, for the usage text
  bool runs_program;   // the SPEC names a program that the line runs
  // Why the rest of a SPEC (after the prefix) names no such line; empty
  // when it names one.
  std::string (*check)(std::string_view rest);
  // Null with a one-line `error` when the line cannot be opened.
  std::unique_ptr<LineEndpoint> (*open)(const std::string& rest, std::string& error);
  // The same for a kind that uses the options; null when it has none.
  std::unique_ptr<LineEndpoint> (*open_with)(const std::string& rest, const LineOptions& options,
                                             std::string& error) = nullptr;
};

// The host's kinds, in the order the usage text lists them.
std::span<const LineKind> line_kinds();

const LineKind& line_kind_of(std::string_view spec);
// What follows the kind's prefix.
std::string_view line_spec_rest(std::string_view spec);
// Why SPEC names no line; empty when it names one.
std::string check_line_spec(std::string_view spec);
bool line_runs_program(std::string_view spec);
// The SPEC of a line that runs `command`.
std::string program_line_spec(std::string_view command);
std::unique_ptr<LineEndpoint> open_line(std::string_view spec, std::string& error,
                                        const LineOptions& options = {});

// "a device path, tcp:HOST:PORT, telnet:HOST[:PORT], exec:COMMAND or modem:"
std::string line_forms();
// One line per kind, each indented by `indent`, the help in one column.
std::string line_kinds_help(int indent);

}  // namespace orn
