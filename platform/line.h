// A line endpoint: what one COM port is wired to (a device, a TCP
// connection, a program on a pseudo-terminal, or a test script).  The UART
// register file turns register writes into these calls, and the host asks
// it what to wait for.  Operations an endpoint cannot do are ignored
// silently; the defaults suit a line that has no descriptor and takes
// every byte at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orn {

// What a line is opened with besides its SPEC.
struct LineOptions {
  bool utf8 = false;  // a program the line runs starts in a UTF-8 locale
};

struct LineFormat {
  long bits_per_second = 1200;
  int data_bits = 8;
  char parity = 'N';  // N, O, E (M, S for stick parity)
  int stop_bits = 1;
  bool operator==(const LineFormat&) const = default;
};

// A queue that has not moved for this long is a stalled line (row 1 says
// so).
constexpr int64_t kStallShownMs = 2000;
// ORN's own answers (telnet's replies, the terminal's reports) are dropped,
// not queued, on a line that is stalled or this far behind: a peer that
// asks and never reads cannot pile them up, and nothing waits for it.
constexpr size_t kAnswerBacklog = 128 << 10;

// What a line has been given and not yet taken.  The host moves it on as
// the line takes more, and the queue drops what waits too long.
class WriteQueue {
 public:
  virtual size_t pending() const = 0;
  // Turns writable when the line can take more.
  virtual int fd() const = 0;
  // Moves what the line takes now; false when the line is gone.
  virtual bool flush() = 0;
  // How long queued bytes have waited without the line taking any; after
  // a drop the line stays stalled, queue or not, until it takes a byte.
  virtual int64_t stalled_ms() const = 0;
  // Bytes dropped by stalls since last asked.
  virtual long take_dropped() = 0;
  // Whether an answer of ORN's own goes into the queue or is dropped.
  bool takes_answers() const { return pending() <= kAnswerBacklog && stalled_ms() < kStallShownMs; }

 protected:
  ~WriteQueue() = default;
};

// Asks the terminal for the name a line gives as its type (VT220, VT100,
// VT52: what its level makes it), each time the far end wants it.
struct TerminalTypeQuery {
  const char* (*name)(void*) = nullptr;
  void* arg = nullptr;
  const char* operator()() const { return name ? name(arg) : nullptr; }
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
  // Why the line cannot run in `f` (the device's own words), leaving it as
  // it was; empty when it took it.
  virtual std::string set_format(const LineFormat& f) { return {}; }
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
  // Every byte arrives whole: what ORN started or connected to itself (a
  // device may be the end of a cable that loses bytes).  A modem line
  // answers for its call.
  virtual bool loses_nothing() const { return !outlives_program(); }
  // Modem status can change without data (a real device): the host looks
  // at CTS now and then while the program wants modem-status interrupts.
  virtual bool modem_lines_change() const { return false; }
  // Bytes (or the end) wait inside the endpoint, where fd() does not show
  // them.
  virtual bool buffered() const { return false; }
  // Its write queue; null when writes never wait.
  virtual WriteQueue* write_queue() { return nullptr; }
  // A line whose far end asks for the terminal's type asks `q`.
  virtual void set_terminal_type(TerminalTypeQuery q) {}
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
