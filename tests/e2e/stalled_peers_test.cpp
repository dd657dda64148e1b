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
#include <chrono>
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

// A TCP peer on loopback that sends `asks` again and again and never
// reads what comes back.
struct StormingPeer {
  int listener = -1;
  int port = 0;
  std::atomic<bool> done{false};
  std::thread thread;
  explicit StormingPeer(const std::string& ask) {
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int small = 4096;
    ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(listener, 1), 0);
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    std::string asks;
    for (int i = 0; i < 1000; ++i) asks += ask;
    thread = std::thread([this, asks] {
      int c = ::accept(listener, nullptr, nullptr);
      while (!done && ::send(c, asks.data(), asks.size(), MSG_NOSIGNAL) > 0) {
      }
      ::close(c);
    });
  }
  ~StormingPeer() {
    done = true;
    ::shutdown(listener, SHUT_RDWR);
    thread.join();
    ::close(listener);
  }
};

void end_orn(test::Tmux& t, test::OrnProcess& orn) {
  EXPECT_TRUE(orn.signal(SIGTERM));
  EXPECT_TRUE(t.wait_dead(30));
}

// A TCP peer that asks for status reports without end and never reads the
// answers: the answers back up until row 1 says the line is stalled, and
// the local keys still work at once.
TEST(StalledPeers, AltXOpensItsMenuWhileATcpPeerNeverReads) {
  StormingPeer peer("\x1b[5n");
  test::Tmux t("exec " + std::string(ORN_BINARY) +
               " --com1 tcp:127.0.0.1:" + std::to_string(peer.port));
  test::OrnProcess orn(t);
  ASSERT_TRUE(test::leave_startup(t)) << t.capture();
  ASSERT_TRUE(t.wait_for("Settings   Modem"));
  ASSERT_TRUE(t.wait_for("Line Stalled", 30)) << t.capture();
  t.keys("M-x");
  EXPECT_TRUE(t.wait_for("Exit    ", 30)) << t.capture();
  peer.done = true;
  t.keys("Escape");
  end_orn(t, orn);
}

// A telnet server that asks for the terminal type without end and never
// reads: past the ten seconds after which what the line holds is dropped,
// row 1 still says the line is stalled, no box stops the session, and
// every Alt-X opens the menu.
TEST(StalledPeers, ATelnetServerStormingForTheTerminalTypeNeverStopsTheKeys) {
  using namespace std::chrono;
  const std::string ask = "\xff\xfa\x18\x01\xff\xf0";  // IAC SB TERMINAL-TYPE SEND IAC SE
  StormingPeer peer("\xff\xfd\x18" + ask);
  test::Tmux t("exec " + std::string(ORN_BINARY) +
               " --com1 telnet:127.0.0.1:" + std::to_string(peer.port));
  test::OrnProcess orn(t);
  ASSERT_TRUE(test::leave_startup(t)) << t.capture();
  ASSERT_TRUE(t.wait_for("Settings   Modem"));
  ASSERT_TRUE(t.wait_for("Line Stalled", 30)) << t.capture();
  auto until = steady_clock::now() + seconds(14);
  int rounds = 0;
  while (steady_clock::now() < until) {
    t.keys("M-x");
    ASSERT_TRUE(t.wait_for("Exit    ", 30)) << "round " << rounds << "\n" << t.capture();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_until([](const std::string& s) { return s.find("Exit    ") == s.npos; }))
        << t.capture();
    EXPECT_EQ(t.capture().find("took nothing"), std::string::npos) << t.capture();
    ++rounds;
  }
  std::string page = t.capture();
  EXPECT_NE(page.substr(0, page.find('\n')).find("Line Stalled"), std::string::npos) << page;
  peer.done = true;
  end_orn(t, orn);
}

}  // namespace
}  // namespace orn
