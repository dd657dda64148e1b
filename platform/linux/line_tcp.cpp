// A raw TCP connection as a line: bytes both ways unchanged (urgent ones
// too, inline), DCD until the
// peer's end of the stream has been read (a peer that sends and closes is
// read to the last byte, whether or not it still takes what ORN sends).
// DTR dropping closes the connection.  The connect waits at most ten
// seconds; the modem's calls connect without waiting (start_tcp_connect).
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/linux/fd_io.h"
#include "platform/linux/lines.h"

namespace orn::linuxhost {

namespace {

class TcpLine : public LineEndpoint {
 public:
  explicit TcpLine(int fd) : fd_(fd), io_(fd) {}
  ~TcpLine() override { close(fd_); }
  int fd() const override { return ended_ ? -1 : fd_; }
  long read_some(uint8_t* buf, size_t n) override {
    if (ended_) return -1;
    long r = io_.read(buf, n);
    if (r < 0) {
      // A half-close reads the same as a close: the line ends here, and the
      // peer is told so, or it would wait for ever on a socket left open.
      ended_ = true;
      shutdown(fd_, SHUT_WR);
    }
    return r;
  }
  bool write_all(const uint8_t* buf, size_t n) override {
    if (ended_ || !writable_) return false;
    // A failed write (the peer no longer reads) leaves what it sent before
    // to be read.
    if (!io_.write(buf, n)) writable_ = false;
    return writable_;
  }
  bool buffered() const override { return !ended_ && io_.stashed(); }
  WriteQueue* write_queue() override { return &io_; }
  bool dcd() const override { return !ended_; }
  void set_modem(bool dtr, bool rts) override {
    if (dtr_ && !dtr && !ended_) {
      shutdown(fd_, SHUT_RDWR);
      ended_ = true;
    }
    dtr_ = dtr;
  }
  bool holds_input() const override { return true; }
  bool ended() const override { return ended_; }
  bool outlives_program() const override { return false; }

 private:
  int fd_;
  DuplexFd io_;
  bool ended_ = false;
  bool writable_ = true;
  bool dtr_ = false;
};

// A socket whose connect has been made or is under way; -1 with `err`.
int start_connect(const addrinfo* ai, int& err) {
  int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
  if (fd < 0) {
    err = errno;
    return -1;
  }
  // Urgent bytes stay in the stream where they were sent: read out of band,
  // one that a newer urgent pointer overtakes before it is read is lost.
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &one, sizeof one);
  if (connect(fd, ai->ai_addr, ai->ai_addrlen) != 0 && errno != EINPROGRESS) {
    err = errno;
    close(fd);
    return -1;
  }
  return fd;
}

// Once the socket has turned writable: whether the connect was made.
bool connect_made(int fd, int& err) {
  socklen_t len = sizeof err;
  err = 0;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
  if (err != 0) return false;
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return true;
}

int connect_within(const addrinfo* ai, int timeout_ms, int& err) {
  int fd = start_connect(ai, err);
  if (fd < 0) return -1;
  pollfd p{fd, POLLOUT, 0};
  int r;
  do r = poll(&p, 1, timeout_ms);
  while (r < 0 && errno == EINTR);
  if (r == 0) err = ETIMEDOUT;
  if (r == 0 || !connect_made(fd, err)) {
    close(fd);
    return -1;
  }
  return fd;
}

// HOST:PORT, with [v6::address]:PORT for numeric IPv6: where the port
// starts, or 0 with `error` set.
size_t port_at(std::string_view host_port, std::string& error) {
  size_t colon = host_port.rfind(':');
  if (host_port.empty())
    error = "tcp: needs HOST:PORT";
  else if (colon == std::string_view::npos || colon + 1 == host_port.size() || colon == 0)
    error = "tcp: wants HOST:PORT, not '" + std::string(host_port) + "'";
  else
    return colon + 1;
  return 0;
}

bool valid_port(std::string_view p) {
  if (p.empty() || p.size() > 5) return false;
  for (char c : p)
    if (c < '0' || c > '9') return false;
  long v = std::strtol(std::string(p).c_str(), nullptr, 10);
  return v > 0 && v < 65536;
}

// Resolves HOST:PORT; null with `error` set.
addrinfo* resolve(const std::string& host_port, std::string& error) {
  size_t at = port_at(host_port, error);
  if (at == 0) return nullptr;
  std::string host = host_port.substr(0, at - 1);
  std::string port = host_port.substr(at);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  int gai = getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
  if (gai != 0) {
    error = "cannot resolve " + host_port + ": " + gai_strerror(gai);
    return nullptr;
  }
  return list;
}

}  // namespace

// The opener also takes a service name for the port; what the user types
// is a number.
std::string check_tcp_spec(std::string_view host_port) {
  std::string error;
  size_t at = port_at(host_port, error);
  if (at > 0 && !valid_port(host_port.substr(at)))
    error = "tcp: wants a port from 1 to 65535, not '" + std::string(host_port.substr(at)) + "'";
  return error;
}

std::unique_ptr<LineEndpoint> open_tcp_line(const std::string& host_port, std::string& error) {
  addrinfo* list = resolve(host_port, error);
  if (!list) return nullptr;
  int err = 0, fd = -1;
  for (addrinfo* ai = list; ai && fd < 0; ai = ai->ai_next) fd = connect_within(ai, 10000, err);
  freeaddrinfo(list);
  if (fd < 0) {
    error = "cannot connect to " + host_port + ": " + std::strerror(err);
    return nullptr;
  }
  return std::make_unique<TcpLine>(fd);
}

int start_tcp_connect(const std::string& host_port, std::string& error) {
  addrinfo* list = resolve(host_port, error);
  if (!list) return -1;
  int err = 0, fd = -1;
  for (addrinfo* ai = list; ai && fd < 0; ai = ai->ai_next) fd = start_connect(ai, err);
  freeaddrinfo(list);
  if (fd < 0) error = "cannot connect to " + host_port + ": " + std::strerror(err);
  return fd;
}

std::unique_ptr<LineEndpoint> finish_tcp_connect(int fd, std::string& error) {
  int err = 0;
  if (!connect_made(fd, err)) {
    error = std::string("cannot connect: ") + std::strerror(err);
    close(fd);
    return nullptr;
  }
  return std::make_unique<TcpLine>(fd);
}

}  // namespace orn::linuxhost
