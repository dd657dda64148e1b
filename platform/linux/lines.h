// The line endpoints of the Linux host, opened from a line SPEC:
//
//   /dev/ttyS0, /dev/ttyUSB0, /dev/pts/N   a serial device (or a pty end)
//   tcp:HOST:PORT                          a raw TCP connection
//   exec:COMMAND                           COMMAND on a new pseudo-terminal
//   modem:                                 an emulated Hayes modem (modem_line.h)
//
// Every endpoint is non-blocking for reading (the host polls fd()) and
// writes everything it is given, waiting for the descriptor as needed.
#pragma once

#include <memory>
#include <string>

#include "platform/line.h"
#include "platform/linux/fd_io.h"

namespace orn::linuxhost {

// Null with a one-line `error` when the line cannot be opened.
std::unique_ptr<LineEndpoint> open_line(const std::string& spec, std::string& error);

// The three kinds, as open_line() picks them.
std::unique_ptr<LineEndpoint> open_device_line(const std::string& path, std::string& error);
std::unique_ptr<LineEndpoint> open_tcp_line(const std::string& host_port, std::string& error);
std::unique_ptr<LineEndpoint> open_exec_line(const std::string& command, std::string& error);

// Extra questions the host asks of a line, beyond LineEndpoint.
class HostLine : public LineEndpoint {
 public:
  // Modem status can change without data (a real device): the host looks
  // at CTS now and then while the program wants modem-status interrupts.
  virtual bool modem_lines_change() const { return false; }
  // Bytes (or the end) are waiting inside the endpoint, not in the kernel.
  virtual bool buffered() const { return false; }
  // Its descriptor, with the bytes queued for it (null: writes never wait).
  virtual DuplexFd* duplex() { return nullptr; }
};

}  // namespace orn::linuxhost
