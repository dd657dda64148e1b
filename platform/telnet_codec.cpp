#include "platform/telnet_codec.h"

#include <utility>

#include "platform/ascii.h"

namespace orn::telnet {

namespace {

struct Wanted {
  uint8_t option;
  bool us;   // the client does it (DO gets WILL)
  bool him;  // the server may do it (WILL gets DO)
};

// What the client agrees to; every other option is refused.
constexpr Wanted kWanted[] = {
    {kBinary, true, true}, {kEcho, false, true}, {kSga, true, true},
    {kTtype, true, false}, {kNaws, true, false},
};

bool wanted(uint8_t option, bool us) {
  for (const Wanted& w : kWanted)
    if (w.option == option) return us ? w.us : w.him;
  return false;
}

// The longest terminal type name TERMINAL-TYPE allows.
constexpr size_t kTypeNameMax = 40;

void put(Bytes& out, uint8_t verb, uint8_t option) {
  out.push_back(kIac);
  out.push_back(verb);
  out.push_back(option);
}

// A byte inside a subnegotiation: FFh doubled as in the data.
void put_sb_byte(Bytes& out, uint8_t b) {
  out.push_back(b);
  if (b == kIac) out.push_back(kIac);
}

void put_sb_end(Bytes& out) {
  out.push_back(kIac);
  out.push_back(kSe);
}

// The other side asks for the option on (WILL from him, DO to us):
// `agree` and `refuse` are the answers (DO and DONT, or WILL and WONT).
// True when the option has just turned on.
bool take_on(Codec::Side& s, bool ok, uint8_t agree, uint8_t refuse, uint8_t option, Bytes& out) {
  using Q = Codec::Q;
  switch (s.state) {
    case Q::kNo:
      if (!ok) {
        put(out, refuse, option);
        return false;
      }
      s.state = Q::kYes;
      put(out, agree, option);
      return true;
    case Q::kYes:
      return false;
    case Q::kWantNo:  // our "off" answered by "on": take what it says
      s.state = s.opposite ? Q::kYes : Q::kNo;
      s.opposite = false;
      return s.state == Q::kYes;
    case Q::kWantYes:
      if (s.opposite) {
        s.state = Q::kWantNo;
        s.opposite = false;
        put(out, refuse, option);
        return false;
      }
      s.state = Q::kYes;
      return true;
  }
  return false;
}

// The other side says the option is off (WONT from him, DONT to us).
void take_off(Codec::Side& s, uint8_t agree, uint8_t refuse, uint8_t option, Bytes& out) {
  using Q = Codec::Q;
  switch (s.state) {
    case Q::kNo:
      return;
    case Q::kYes:
      s.state = Q::kNo;
      put(out, refuse, option);
      return;
    case Q::kWantNo:
      if (s.opposite) {
        s.state = Q::kWantYes;
        s.opposite = false;
        put(out, agree, option);
        return;
      }
      s.state = Q::kNo;
      return;
    case Q::kWantYes:
      s.state = Q::kNo;
      s.opposite = false;
      return;
  }
}

// This end asks for the option on.
void ask_on(Codec::Side& s, uint8_t verb, uint8_t option, Bytes& out) {
  using Q = Codec::Q;
  if (s.state == Q::kNo) {
    s.state = Q::kWantYes;
    put(out, verb, option);
  } else if (s.state == Q::kWantNo) {
    s.opposite = true;
  } else if (s.state == Q::kWantYes) {
    s.opposite = false;
  }
}

}  // namespace

void Codec::start(Bytes& to_net) {
  ask_us(kBinary, to_net);
  ask_him(kBinary, to_net);
  ask_us(kSga, to_net);
  ask_him(kSga, to_net);
  ask_us(kTtype, to_net);
  ask_us(kNaws, to_net);
}

void Codec::ask_us(uint8_t option, Bytes& to_net) {
  bool was_on = us_on(option);
  ask_on(us_[option], kWill, option, to_net);
  if (!was_on && us_on(option)) enabled_us(option, to_net);
}

void Codec::ask_him(uint8_t option, Bytes& to_net) { ask_on(him_[option], kDo, option, to_net); }

size_t Codec::receive(const uint8_t* in, size_t n, uint8_t* data, Bytes& to_net) {
  size_t out = 0;
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = in[i];
    switch (rx_) {
      case Rx::kData:
        if (b == kIac) {
          rx_ = Rx::kIac;
        } else if (std::exchange(after_break_, false) && b == kDm) {
          // the DM of the break's Synch, its IAC lost on the way
        } else if (after_cr_ && b == ascii::kNul) {
          after_cr_ = false;
        } else {
          after_cr_ = b == ascii::kCr && !him_on(kBinary);
          data[out++] = b;
        }
        break;
      case Rx::kIac:
        after_break_ = false;
        if (b == kIac) {
          after_cr_ = false;
          data[out++] = b;
        }
        after_iac(b);
        break;
      case Rx::kVerb:
        rx_ = Rx::kData;
        command(verb_, b, to_net);
        break;
      case Rx::kSb:
        if (b == kIac)
          rx_ = Rx::kSbIac;
        else
          keep_sb(b);
        break;
      case Rx::kSbIac:
        if (b == kIac) {
          keep_sb(b);
          rx_ = Rx::kSb;
        } else if (b == kSe) {
          rx_ = Rx::kData;
          subnegotiation(to_net);
        } else {
          // A command where IAC SE belongs: the subnegotiation never ended
          // and is dropped.
          after_iac(b);
        }
        break;
    }
  }
  return out;
}

// The byte after an IAC, outside a subnegotiation.  GA, NOP, DM and the
// other commands ask nothing of a client.
void Codec::after_iac(uint8_t b) {
  rx_ = Rx::kData;
  if (b >= kWill && b <= kDont) {
    verb_ = b;
    rx_ = Rx::kVerb;
  } else if (b == kSb) {
    sb_len_ = 0;
    sb_overflow_ = false;
    rx_ = Rx::kSb;
  }
}

void Codec::keep_sb(uint8_t b) {
  if (sb_len_ < sb_.size())
    sb_[sb_len_++] = b;
  else
    sb_overflow_ = true;
}

void Codec::command(uint8_t verb, uint8_t option, Bytes& to_net) {
  switch (verb) {
    case kWill:
      take_on(him_[option], wanted(option, false), kDo, kDont, option, to_net);
      break;
    case kWont:
      take_off(him_[option], kDo, kDont, option, to_net);
      break;
    case kDo:
      if (take_on(us_[option], wanted(option, true), kWill, kWont, option, to_net))
        enabled_us(option, to_net);
      break;
    case kDont:
      take_off(us_[option], kWill, kWont, option, to_net);
      break;
  }
}

// The window size goes as soon as the server has agreed to hear it.
void Codec::enabled_us(uint8_t option, Bytes& to_net) {
  if (option == kNaws) send_naws(to_net);
}

void Codec::subnegotiation(Bytes& to_net) {
  if (sb_overflow_ || sb_len_ < 2) return;
  if (sb_[0] == kTtype && sb_[1] == kTtypeSend && us_on(kTtype)) answer_ttype(to_net);
}

// One name only: repeating it on the next request ends the server's list.
void Codec::answer_ttype(Bytes& to_net) {
  const char* name = type_();
  if (!name || !*name) name = "VT220";
  to_net.push_back(kIac);
  to_net.push_back(kSb);
  to_net.push_back(kTtype);
  to_net.push_back(kTtypeIs);
  for (size_t i = 0; name[i] && i < kTypeNameMax; ++i)
    put_sb_byte(to_net, static_cast<uint8_t>(ascii_upper(name[i])));
  put_sb_end(to_net);
}

void Codec::send_naws(Bytes& to_net) const {
  to_net.push_back(kIac);
  to_net.push_back(kSb);
  to_net.push_back(kNaws);
  for (int v : {kWindowCols, kWindowRows}) {
    put_sb_byte(to_net, static_cast<uint8_t>(v >> 8));
    put_sb_byte(to_net, static_cast<uint8_t>(v & 0xFF));
  }
  put_sb_end(to_net);
}

void Codec::send(const uint8_t* in, size_t n, Bytes& to_net) const {
  bool binary = us_on(kBinary);
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = in[i];
    to_net.push_back(b);
    if (b == kIac)
      to_net.push_back(kIac);
    else if (b == ascii::kCr && !binary && (i + 1 == n || in[i + 1] != ascii::kLf))
      to_net.push_back(ascii::kNul);
  }
}

void Codec::send_break(Bytes& to_net) {
  to_net.push_back(kIac);
  to_net.push_back(kBrk);
  after_break_ = true;
}

}  // namespace orn::telnet
