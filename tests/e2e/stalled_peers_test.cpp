// Peers that stall the program's way out, with the real program inside
// tmux: a host whose own XOFF would keep ORN's XON from letting it go, and
// a TCP peer that never reads.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/orn_pane.h"

namespace orn {
namespace {

TEST(StalledPeers, AHostThatPrintsAnXoffAndFloodsRunsToItsEnd) {
  test::Tmux t("exec " + std::string(ORN_BINARY) +
               " --com1 'exec:sleep 1; printf \"start\\023\"; seq 1 40000; sleep 300'");
  ASSERT_TRUE(test::leave_startup(t)) << t.capture();
  EXPECT_TRUE(t.wait_for("40000", 120)) << t.capture();
}

// A TCP peer that asks for status reports without end and never reads the
// answers: the answers back up until row 1 says the line is stalled, and
// the local keys still work at once.
TEST(StalledPeers, AltXOpensItsMenuWhileATcpPeerNeverReads) {
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int small = 4096;
  ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  socklen_t len = sizeof a;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  std::atomic<bool> done{false};
  std::thread peer([&] {
    int c = ::accept(listener, nullptr, nullptr);
    std::string asks;
    for (int i = 0; i < 1000; ++i) asks += "\x1b[5n";
    while (!done && ::send(c, asks.data(), asks.size(), MSG_NOSIGNAL) > 0) {
    }
    ::close(c);
  });
  test::Tmux t("exec " + std::string(ORN_BINARY) +
               " --com1 tcp:127.0.0.1:" + std::to_string(ntohs(a.sin_port)));
  test::OrnProcess orn(t);
  ASSERT_TRUE(test::leave_startup(t)) << t.capture();
  ASSERT_TRUE(t.wait_for("Settings   Modem"));
  ASSERT_TRUE(t.wait_for("Line Stalled", 30)) << t.capture();
  t.keys("M-x");
  EXPECT_TRUE(t.wait_for("Exit    ", 30)) << t.capture();
  done = true;
  t.keys("Escape");
  EXPECT_TRUE(orn.signal(SIGTERM));
  EXPECT_TRUE(t.wait_dead(30));
  ::shutdown(listener, SHUT_RDWR);
  peer.join();
  ::close(listener);
}

}  // namespace
}  // namespace orn
