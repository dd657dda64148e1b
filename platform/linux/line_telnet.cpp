// A telnet connection as a line: a TCP line (line_tcp.cpp) with the
// protocol of platform/telnet_codec.h between it and the UART.  It opens
// with its requests, answers the server's from inside read_some (the
// answers join the TCP line's write queue) and hands on only the data.
// Its answers are dropped while the line is behind or stalled, as every
// answer of ORN's own is.  Break sends IAC BRK; DTR dropping closes the connection, and a refused
// or closed connection is what it is on a tcp: line.
//
// A server marks its Synch (IAC DM) as urgent data.  The TCP line reads
// urgent bytes inline, so the command arrives where it stood, whichever of
// its two bytes the server's urgent pointer names, and urgent bytes close
// together are all kept.
#include <array>

#include "platform/linux/lines.h"
#include "platform/telnet_codec.h"

namespace orn::linuxhost {

namespace {

constexpr const char* kDefaultPort = "23";

class TelnetLine : public LineEndpoint {
 public:
  explicit TelnetLine(std::unique_ptr<LineEndpoint> tcp) : tcp_(std::move(tcp)) {
    codec_.start(out_);
    flush_out();
  }
  int fd() const override { return tcp_->fd(); }
  long read_some(uint8_t* buf, size_t n) override {
    long r = tcp_->read_some(raw_.data(), std::min(n, raw_.size()));
    size_t got = r > 0 ? codec_.receive(raw_.data(), static_cast<size_t>(r), buf, out_) : 0;
    flush_out();
    return r < 0 ? r : static_cast<long>(got);
  }
  bool write_all(const uint8_t* buf, size_t n) override {
    codec_.send(buf, n, out_);
    return send_data();
  }
  void set_break(bool on) override {
    if (on && !break_) {
      codec_.send_break(out_);
      send_data();
    }
    break_ = on;
  }
  void set_modem(bool dtr, bool rts) override { tcp_->set_modem(dtr, rts); }
  bool dcd() const override { return tcp_->dcd(); }
  bool holds_input() const override { return tcp_->holds_input(); }
  bool ended() const override { return tcp_->ended(); }
  bool outlives_program() const override { return tcp_->outlives_program(); }
  bool buffered() const override { return tcp_->buffered(); }
  WriteQueue* write_queue() override { return tcp_->write_queue(); }
  void set_terminal_type(TerminalTypeQuery q) override { codec_.set_terminal_type(q); }

 private:
  // The codec's own answers: a server that asks without reading gets none
  // while the line is behind, so they neither pile up nor wait.
  bool flush_out() {
    WriteQueue* q = tcp_->write_queue();
    bool ok =
        out_.empty() || (q && !q->takes_answers()) || tcp_->write_all(out_.data(), out_.size());
    out_.clear();
    return ok;
  }
  bool send_data() {
    bool ok = out_.empty() || tcp_->write_all(out_.data(), out_.size());
    out_.clear();
    return ok;
  }

  std::unique_ptr<LineEndpoint> tcp_;
  telnet::Codec codec_;
  std::array<uint8_t, 4096> raw_{};
  telnet::Bytes out_;
  bool break_ = false;
};

// What an error names the SPEC by.
std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

}  // namespace

// HOST, HOST:PORT, [ADDRESS] or [ADDRESS]:PORT.
std::string telnet_address(std::string_view rest, std::string& error) {
  std::string_view host = rest, port = kDefaultPort;
  if (!rest.empty() && rest.front() == '[') {
    size_t close = rest.find(']');
    std::string_view after = close == std::string_view::npos ? "" : rest.substr(close + 1);
    if (close == std::string_view::npos || close == 1 || (!after.empty() && after[0] != ':')) {
      error = "telnet: wants [ADDRESS] or [ADDRESS]:PORT, not " + quoted(rest);
      return {};
    }
    host = rest.substr(0, close + 1);
    if (!after.empty()) port = after.substr(1);
  } else if (size_t colon = rest.find(':'); colon != std::string_view::npos) {
    if (rest.find(':', colon + 1) != std::string_view::npos) {
      error = "telnet: an IPv6 address goes in brackets, as [" + std::string(rest) + "]";
      return {};
    }
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
  }
  if (host.empty()) {
    error = "telnet: needs HOST[:PORT]";
    return {};
  }
  std::string address = std::string(host) + ":" + std::string(port);
  if (!check_tcp_spec(address).empty()) {
    error = "telnet: wants a port from 1 to 65535, not " + quoted(port);
    return {};
  }
  return address;
}

std::string check_telnet_spec(std::string_view rest) {
  std::string error;
  telnet_address(rest, error);
  return error;
}

std::unique_ptr<LineEndpoint> open_telnet_line(const std::string& rest, std::string& error) {
  std::string address = telnet_address(rest, error);
  if (address.empty()) return nullptr;
  auto tcp = open_tcp_line(address, error);
  return tcp ? telnet_over(std::move(tcp)) : nullptr;
}

std::unique_ptr<LineEndpoint> telnet_over(std::unique_ptr<LineEndpoint> tcp) {
  return std::make_unique<TelnetLine>(std::move(tcp));
}

}  // namespace orn::linuxhost
