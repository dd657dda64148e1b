// The telnet protocol between the terminal's bytes and a connection's,
// without I/O: the line feeds it what arrived and sends what it hands back.
//
// Options are kept by the Q method: each side of each option is NO, YES,
// WANTNO or WANTYES with a queued opposite, a request that leaves the state
// as it is gets no answer, and so no two ends can talk each other into a
// loop.  The client wants BINARY both ways (8-bit transfers), SGA both
// ways, the server's ECHO, and offers its terminal type and a window of
// 80x24; everything else is refused.  A data byte FFh goes as IAC IAC in
// every mode; outside BINARY a CR goes as CR NUL unless an LF follows it,
// and a CR NUL received is a CR.  A subnegotiation is kept to kSbLimit
// bytes; a longer one is dropped whole, and a command inside one ends it.
// A server answers a break with a Synch whose IAC went as urgent data; a
// relay between it and the connection may lose that byte, leaving a lone
// DM, which is dropped when it is the first byte after the break.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/line.h"

namespace orn::telnet {

constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                  kGa = 249, kBrk = 243, kDm = 242, kNop = 241, kSe = 240;
constexpr uint8_t kBinary = 0, kEcho = 1, kSga = 3, kTtype = 24, kNaws = 31;
// TERMINAL-TYPE's subcommands.
constexpr uint8_t kTtypeIs = 0, kTtypeSend = 1;

constexpr int kWindowCols = 80, kWindowRows = 24;
constexpr size_t kSbLimit = 64;

using Bytes = std::vector<uint8_t>;

class Codec {
 public:
  enum class Q : uint8_t { kNo, kYes, kWantNo, kWantYes };
  struct Side {
    Q state = Q::kNo;
    bool opposite = false;  // the queue bit: the other state is wanted next
  };

  // Where the name for TERMINAL-TYPE comes from, asked at each request;
  // without one the terminal is a VT220.
  void set_terminal_type(TerminalTypeQuery q) { type_ = q; }

  // The requests a client opens with.
  void start(Bytes& to_net);
  // Takes `n` bytes from the connection.  The terminal's bytes (never more
  // than `n`) go to `data`; the count is returned.  Answers go to `to_net`.
  size_t receive(const uint8_t* in, size_t n, uint8_t* data, Bytes& to_net);
  // The terminal's bytes, coded for the connection.
  void send(const uint8_t* in, size_t n, Bytes& to_net) const;
  void send_break(Bytes& to_net);

  bool us_on(uint8_t option) const { return us_[option].state == Q::kYes; }
  bool him_on(uint8_t option) const { return him_[option].state == Q::kYes; }

 private:
  enum class Rx : uint8_t { kData, kIac, kVerb, kSb, kSbIac };

  void after_iac(uint8_t b);
  void keep_sb(uint8_t b);
  void command(uint8_t verb, uint8_t option, Bytes& to_net);
  void subnegotiation(Bytes& to_net);
  void answer_ttype(Bytes& to_net);
  void send_naws(Bytes& to_net) const;
  void enabled_us(uint8_t option, Bytes& to_net);
  void ask_us(uint8_t option, Bytes& to_net);
  void ask_him(uint8_t option, Bytes& to_net);

  std::array<Side, 256> us_{}, him_{};
  TerminalTypeQuery type_;
  Rx rx_ = Rx::kData;
  uint8_t verb_ = 0;
  bool after_cr_ = false;     // the last data byte was a CR, outside BINARY
  bool after_break_ = false;  // nothing has arrived since a break went
  std::array<uint8_t, kSbLimit> sb_{};
  size_t sb_len_ = 0;
  bool sb_overflow_ = false;
};

}  // namespace orn::telnet
