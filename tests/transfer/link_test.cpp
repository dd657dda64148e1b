// The interop link itself, peer to peer: lrzsz's sx to rx and sb to rb
// over two pseudo-terminals and the relay, with the flush shim (without
// it, the sender's closing flush drops bytes the receiver has not read).
// These runs are the reference the ORN runs are measured against.
#include <gtest/gtest.h>

#include "tests/support/pty_link.h"

namespace orn {
namespace {

using test::PeerProcess;
using test::PtyPair;
using test::Relay;
using test::TempDir;

struct PeerPairCase {
  const char* name;
  const char* send;
  const char* receive;
  const char* received;  // the file's name in the receiver's directory
};

TEST(InteropLink, PeerToPeerOverTheRelay) {
  const PeerPairCase cases[] = {
      {"xmodem crc 1k", "sx -k data.bin", "rx -c data.bin", "data.bin"},
      {"ymodem batch", "sb data.bin", "rb", "data.bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtyPair a, b;
    ASSERT_TRUE(a.ok() && b.ok());
    Relay relay(a, b);
    TempDir from, to;
    const std::string data = test::pattern_bytes(40000);
    test::write_file(from.file("data.bin"), data);
    PeerProcess receiver(b, c.receive, to.path);
    PeerProcess sender(a, c.send, from.path);
    EXPECT_EQ(sender.wait(120), 0) << sender.log();
    EXPECT_EQ(receiver.wait(120), 0) << receiver.log();
    std::string got = test::read_file(to.file(c.received));
    // XMODEM pads the last block; the batch protocol cuts it off.
    EXPECT_EQ(got.substr(0, data.size()), data);
    EXPECT_GT(relay.bytes(), static_cast<long>(data.size()));
  }
}

TEST(InteropLink, RelayInjectsFaultsAtTheSetRate) {
  PtyPair a, b;
  ASSERT_TRUE(a.ok() && b.ok());
  Relay relay(a, b, 100, 42);
  const std::string data = test::pattern_bytes(100000);
  size_t sent = 0;
  std::string got;
  while (got.size() < data.size() - 2000) {
    short out = sent < data.size() ? POLLOUT : 0;
    pollfd p[2] = {{a.slave, out, 0}, {b.slave, POLLIN, 0}};
    if (::poll(p, 2, 5000) <= 0) break;
    if (p[0].revents & POLLOUT) {
      ssize_t w = ::write(a.slave, data.data() + sent, std::min<size_t>(4096, data.size() - sent));
      if (w > 0) sent += static_cast<size_t>(w);
    }
    if (p[1].revents & POLLIN) {
      char buf[4096];
      ssize_t r = ::read(b.slave, buf, sizeof buf);
      if (r > 0) got.append(buf, static_cast<size_t>(r));
    }
  }
  // About one fault in a hundred bytes; the stream differs from the data.
  EXPECT_GT(relay.faults(), 500);
  EXPECT_LT(relay.faults(), 1500);
  EXPECT_NE(got, data.substr(0, got.size()));
}

}  // namespace
}  // namespace orn
