// A host on the loopback interface for the network lines' tests: a
// listening socket on a free port, and reads with a fail-safe limit far
// beyond what a test needs.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/line.h"

namespace orn::test {

struct Listener {
  int fd = -1, port = 0;
  Listener() {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 4);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~Listener() { close(fd); }
  int take() {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20000) != 1) return -1;
    return accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
  }
};

// Up to `want` bytes from a socket, less when it ends or 20 s pass.
inline std::string read_from(int fd, size_t want) {
  using Clock = std::chrono::steady_clock;
  std::string s;
  auto end = Clock::now() + std::chrono::seconds(20);
  while (s.size() < want && Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) != 1) continue;
    char b[256];
    ssize_t n = read(fd, b, sizeof b);
    if (n <= 0) break;
    s.append(b, static_cast<size_t>(n));
  }
  return s;
}

// Reads a line as the host does (poll its descriptor, then read) until
// `got` holds `text`; false when the line ends or 20 s pass first.
inline bool read_line_until(LineEndpoint& line, std::string& got, const std::string& text) {
  using Clock = std::chrono::steady_clock;
  auto end = Clock::now() + std::chrono::seconds(20);
  while (got.find(text) == std::string::npos) {
    if (Clock::now() > end) return false;
    if (!line.buffered()) {
      pollfd p{line.fd(), POLLIN, 0};
      poll(&p, 1, 50);
    }
    uint8_t buf[512];
    long n = line.read_some(buf, sizeof buf);
    if (n < 0) return false;
    got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
  }
  return true;
}

}  // namespace orn::test
