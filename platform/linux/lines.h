// The line kinds of the Linux host, each in its own file with its check
// and its opener; line_table.cpp makes them the rows of line_kinds().
//
// Every endpoint is non-blocking for reading (the host polls fd()) and
// takes every write, queueing what its descriptor does not take yet
// (write_queue()).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/line.h"

namespace orn::linuxhost {

// A serial device or one end of a pty pair, by its path, with its speed
// and format if named (platform/device_spec.h; line_device.cpp).
std::string check_device_spec(std::string_view spec);
std::unique_ptr<LineEndpoint> open_device_line(const std::string& spec, std::string& error);

// tcp:HOST:PORT, a raw TCP connection (line_tcp.cpp).
std::string check_tcp_spec(std::string_view host_port);
std::unique_ptr<LineEndpoint> open_tcp_line(const std::string& host_port, std::string& error);
// The same without waiting for the connection: a non-blocking socket whose
// connect is under way (-1 with `error` when it failed at once; the name is
// still looked up first).  It turns writable once the connect is over, and
// finish_tcp_connect, which takes the socket, makes it the line.
int start_tcp_connect(const std::string& host_port, std::string& error);
std::unique_ptr<LineEndpoint> finish_tcp_connect(int fd, std::string& error);

// telnet:HOST[:PORT], a TCP connection to a telnet server, port 23 when
// none is named (line_telnet.cpp).
std::string check_telnet_spec(std::string_view rest);
std::unique_ptr<LineEndpoint> open_telnet_line(const std::string& rest, std::string& error);
// The SPEC's rest as the HOST:PORT a TCP connect takes ("" with `error`).
std::string telnet_address(std::string_view rest, std::string& error);
// The telnet protocol over a connected TCP line (the modem's calls).
std::unique_ptr<LineEndpoint> telnet_over(std::unique_ptr<LineEndpoint> tcp);

// exec:COMMAND, COMMAND on a new pseudo-terminal (line_exec.cpp).
std::string check_exec_spec(std::string_view command);
std::unique_ptr<LineEndpoint> open_exec_line(const std::string& command, std::string& error);
std::unique_ptr<LineEndpoint> open_exec_line_with(const std::string& command,
                                                  const LineOptions& options, std::string& error);
// The locale a line's program runs in: ORN_LINE_LOCALE when set; else, for
// a UTF-8 host, the user's locale (LC_ALL, LC_CTYPE, LANG, the first set)
// when it is a UTF-8 one and C.UTF-8 when not; else C.  Null: unset.
std::string line_program_locale(bool utf8, const char* line_locale, const char* lc_all,
                                const char* lc_ctype, const char* lang);
// Why the program an exec: COMMAND starts cannot run ("" when it can or
// when the shell decides: a builtin, an assignment, quoting): the first
// word looked for as the shell would, a path as it is, else in PATH.
std::string exec_program_problem(std::string_view command);

// modem:, an emulated Hayes modem that dials hosts on the network
// (modem_line.cpp); nothing may follow the colon.
std::string check_modem_spec(std::string_view options);
std::unique_ptr<LineEndpoint> open_modem_line(const std::string& options, std::string& error);
std::unique_ptr<LineEndpoint> open_modem_line_with(const std::string& options,
                                                   const LineOptions& line_options,
                                                   std::string& error);

}  // namespace orn::linuxhost
