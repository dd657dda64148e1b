// A line endpoint: what one COM port is wired to (a device, a TCP
// connection, a program on a pseudo-terminal, or a test script).  The UART
// register file turns register writes into these calls.  Operations an
// endpoint cannot do are ignored silently.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orn {

struct LineFormat {
  long bits_per_second = 1200;
  int data_bits = 8;
  char parity = 'N';  // N, O, E (M, S for stick parity)
  int stop_bits = 1;
  bool operator==(const LineFormat&) const = default;
};

class LineEndpoint {
 public:
  virtual ~LineEndpoint() = default;
  // A descriptor to poll for input, or -1 (test lines).
  virtual int fd() const { return -1; }
  // Reads up to n bytes that are ready now; 0 when none, -1 on end of line.
  virtual long read_some(uint8_t* buf, size_t n) = 0;
  // Writes all bytes (blocking as needed); false if the line is gone.
  virtual bool write_all(const uint8_t* buf, size_t n) = 0;
  virtual void set_format(const LineFormat&) {}
  virtual void set_modem(bool dtr, bool rts) {}
  virtual void set_break(bool on) {}
  virtual bool cts() const { return true; }
  virtual bool dcd() const { return true; }
  // Suspend: leave DTR up when closed.
  virtual void keep_dtr_on_close(bool keep) {}
  // The far end stops by itself when bytes are not read (a pseudo-terminal
  // or a socket), so there is no need to ask it to stop.
  virtual bool holds_input() const { return false; }
  // The line has closed (its program ended, the peer closed, the device
  // went away) and everything it received has been read.
  virtual bool ended() const { return false; }
  // What is at the far end goes on after ORN ends (a device, a modem);
  // a program ORN started or a connection it made does not.
  virtual bool outlives_program() const { return true; }
};

// Stands in for a line that could not be opened (or is no longer open):
// nothing arrives, nothing leaves, no carrier.
class NoLine final : public LineEndpoint {
 public:
  long read_some(uint8_t*, size_t) override { return -1; }
  bool write_all(const uint8_t*, size_t) override { return false; }
  bool dcd() const override { return false; }
  bool ended() const override { return true; }
};

}  // namespace orn
