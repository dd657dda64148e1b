// The telnet: line over loopback TCP with a scripted server: its opening,
// answers and data both ways, the urgent byte of a Synch, the break, the
// hang-up, and a refused connection as on a tcp: line.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/line_kinds.h"
#include "platform/linux/lines.h"
#include "platform/telnet_codec.h"
#include "tests/support/loopback_host.h"

namespace orn::linuxhost {
namespace {

using namespace telnet;

// Built from a range and not from a C string, so zero bytes survive; the window size 0, 80, 0, 24
// needs them.
std::string bytes(std::initializer_list<uint8_t> b) { return std::string(b.begin(), b.end()); }

// Six commands of three bytes. Call reads exactly this many bytes from the server's side, so the
// length has to match what the line sends on opening, or later reads would start in the wrong
// place.
const std::string kOpening = bytes({kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kSga,
                                    kIac, kDo, kSga, kIac, kWill, kTtype, kIac, kWill, kNaws});

// A call to the scripted server, which has read the line's opening.
struct Call {
  // Declared before line, so the port exists when the constructor connects to it, and the line is
  // destroyed before the listener.
  test::Listener host;
  std::unique_ptr<LineEndpoint> line;
  int peer = -1;
  std::string opening, got;

  // One thread plays both ends: open_line returns before host.take() picks up the connection.
  // Reading the opening here leaves the tests with nothing but the answers to read.
  Call() {
    std::string error;
    line = open_line("telnet:127.0.0.1:" + std::to_string(host.port), error);
    EXPECT_TRUE(line) << error;
    peer = host.take();
    EXPECT_GE(peer, 0);
    opening = test::read_from(peer, kOpening.size());
  }
  ~Call() { close(peer); }
  void server_sends(const std::string& s, int flags = 0) {
    EXPECT_EQ(send(peer, s.data(), s.size(), flags), static_cast<ssize_t>(s.size()));
  }
  void line_sends(const std::string& s) {
    EXPECT_TRUE(line->write_all(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
  }
  // got gathers everything shown during the call, so a test can compare it whole and catch stray
  // bytes as well as missing ones.
  bool shows(const std::string& text) { return test::read_line_until(*line, got, text); }
};

TEST(TelnetLine, OpensThenAnswersAndPassesDataBothWays) {
  Call call;
  EXPECT_EQ(call.opening, kOpening);
  call.line->set_terminal_type({[](void*) { return "VT100"; }, nullptr});
  // The text comes last, so once it is shown the commands ahead of it have been handled. Three of
  // them need an answer: the type request, the window and the echo. The DO for the type and both
  // BINARY commands merely agree to the opening.
  call.server_sends(
      bytes({kIac,  kDo,  kTtype, kIac,  kSb,  kTtype, kTtypeSend, kIac, kSe,   kIac,   kDo,
             kNaws, kIac, kWill,  kEcho, kIac, kDo,    kBinary,    kIac, kWill, kBinary}) +
      "hi\xff\xff"
      "there");
  ASSERT_TRUE(
      call.shows("hi\xff"
                 "there"));
  EXPECT_EQ(call.got,
            "hi\xff"
            "there");
  std::string answers = bytes({kIac, kSb, kTtype, kTtypeIs}) + "VT100" + bytes({kIac, kSe}) +
                        bytes({kIac, kSb, kNaws, 0, 80, 0, 24, kIac, kSe, kIac, kDo, kEcho});
  EXPECT_EQ(test::read_from(call.peer, answers.size()), answers);
  // BINARY is on both ways by now, so the CR goes out without a NUL after it, while FFh is still
  // doubled: three bytes become four.
  call.line_sends("a\xff\r");
  EXPECT_EQ(test::read_from(call.peer, 4), "a\xff\xff\r");
}

// Which byte of IAC DM the kernel takes for the urgent one depends on how
// the server counts; either way the command is not shown and the data
// around it is.
TEST(TelnetLine, TheUrgentByteOfASynchIsReadWhereItStood) {
  struct Case {
    const char* name;
    std::string before, urgent, after;
  } cases[] = {
      {"urgent IAC", "ab", bytes({kIac}), bytes({kDm}) + "cd"},
      {"urgent DM", "ab" + bytes({kIac}), bytes({kDm}), "cd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Call call;
    call.server_sends(c.before);
    // Waiting for the text first means the urgent byte arrives on its own, after the earlier data
    // has been read. In the second case the codec is then holding an IAC that waits for its DM.
    ASSERT_TRUE(call.shows("ab"));
    // If the urgent byte were taken out of the stream, the first case would show the DM as data,
    // and the second would pair its IAC with the c.
    call.server_sends(c.urgent, MSG_OOB);
    call.server_sends(c.after);
    ASSERT_TRUE(call.shows("cd"));
    EXPECT_EQ(call.got, "abcd");
  }
}

// Urgent bytes sent close together, faster than the line reads them: a
// newer urgent pointer must not take the unread urgent byte out of the
// stream, or a Synch's IAC would join the next data byte.
TEST(TelnetLine, UrgentBytesCloseTogetherAreAllKept) {
  constexpr int kCount = 5000;
  struct Case {
    const char* name;
    std::string normal, urgent;  // each round: `normal`, then `urgent` as urgent data
    std::string shown;           // what each round shows
  } cases[] = {
      {"urgent data bytes", "", "u", "u"},
      {"Synchs counted to the DM", "d" + bytes({kIac}), bytes({kDm}), "d"},
      {"Synchs counted to the IAC", "d", bytes({kIac}), "d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Call call;
    bool dm_follows = c.urgent == bytes({kIac});
    for (int i = 0; i < kCount; ++i) {
      if (!c.normal.empty()) call.server_sends(c.normal);
      call.server_sends(c.urgent, MSG_OOB);
      if (dm_follows) call.server_sends(bytes({kDm}));
    }
    call.server_sends("END");
    ASSERT_TRUE(call.shows("END"));
    std::string expected;
    for (int i = 0; i < kCount; ++i) expected += c.shown;
    EXPECT_EQ(call.got.size(), expected.size() + 3);
    EXPECT_TRUE(call.got == expected + "END");
  }
}

TEST(TelnetLine, BreakSendsIacBrkAndDtrDroppingHangsUp) {
  Call call;
  call.line->set_modem(true, true);
  call.line->set_break(true);
  call.line->set_break(true);  // still the same break
  call.line->set_break(false);
  // The x marks the end of the break: reading IAC BRK x shows that neither the repeated call nor
  // the release sent anything of its own.
  call.line_sends("x");
  EXPECT_EQ(test::read_from(call.peer, 3), bytes({kIac, kBrk}) + "x");
  // The first argument is DTR. Dropping it closes the connection at once, so the carrier is gone
  // and the server reads an end instead of data.
  call.line->set_modem(false, true);
  EXPECT_FALSE(call.line->dcd());
  EXPECT_EQ(test::read_from(call.peer, 1), "") << "the server sees the end";
}

TEST(TelnetLine, AServerThatClosesIsReadToItsLastByte) {
  Call call;
  call.server_sends(bytes({kIac, kWill, kEcho}) + "bye");
  // Ends only the server's sending side; the socket can still take the line's answer to WILL ECHO.
  shutdown(call.peer, SHUT_WR);
  ASSERT_TRUE(call.shows("bye"));
  // The end of the connection may be noticed later than the last data, so this reads on until it
  // is, before ended() and dcd() are checked.
  EXPECT_FALSE(call.shows("more")) << "read on to the end";
  EXPECT_TRUE(call.line->ended());
  EXPECT_FALSE(call.line->dcd());
}

TEST(TelnetLine, ARefusedConnectionFailsAsATcpLineDoes) {
  int port;
  {
    // Listening for a moment gets a port number from the system; leaving the block gives it up, so
    // that nobody answers there.
    test::Listener gone;
    port = gone.port;
  }
  std::string tcp_error, telnet_error;
  EXPECT_FALSE(open_line("tcp:127.0.0.1:" + std::to_string(port), tcp_error));
  EXPECT_FALSE(open_line("telnet:127.0.0.1:" + std::to_string(port), telnet_error));
  EXPECT_NE(tcp_error, "");
  EXPECT_EQ(telnet_error, tcp_error);
}

// Colons inside the brackets of an IPv6 address do not start a port: [::1] gets :23 added, and
// [::1]:992 is kept. Port 99999 is above 65535, so the address comes back empty and the error is
// set; exactly one of the two is filled in.
TEST(TelnetLine, AddressesTakePort23WhenNoneIsNamed) {
  struct Case {
    const char* rest;
    const char* address;
  } cases[] = {
      {"bbs.example", "bbs.example:23"},
      {"bbs.example:2323", "bbs.example:2323"},
      {"[::1]", "[::1]:23"},
      {"[::1]:992", "[::1]:992"},
      {"host:99999", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rest);
    std::string error;
    EXPECT_EQ(telnet_address(c.rest, error), c.address);
    EXPECT_EQ(error.empty(), *c.address != 0) << error;
  }
}

}  // namespace
}  // namespace orn::linuxhost
