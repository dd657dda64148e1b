// The modem: line: AT command lines and their result codes, where a dialled
// number leads, and calls over loopback TCP and to a program on a pty,
// with DCD, the +++ escape, ATO, ATH and a dropped DTR.
//
// Time limits are fail-safes far beyond what the calls need.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/line_kinds.h"
#include "platform/linux/fd_io.h"
#include "platform/linux/lines.h"
#include "platform/linux/modem_commands.h"
#include "platform/linux/modem_directory.h"
#include "tests/support/loopback_host.h"

namespace orn::linuxhost {
namespace {

TEST(ModemCommands, CommandLines) {
  struct Case {
    const char* line;   // after AT
    const char* reply;  // format_result of the outcome, with the info before it
  };
  const Case cases[] = {
      {"", "\r\nOK\r\n"},     {"E0", "\r\nOK\r\n"}, {"Q0V0", "0\r"},
      {"V0X9", "4\r"},         // X goes to 4 only
      {"V0 Z", "\r\nOK\r\n"},  // Z brings verbose back
      {"V0&F", "\r\nOK\r\n"}, {"V0J", "4\r"},       {"V0S7=30S7?", "030\r\n0\r"},
      {"V0S99=1", "4\r"},     {"V0S7=300", "4\r"},  {"V0&C1&D2L2M1", "0\r"},
      {"V0A", "3\r"},         {"Q1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ModemConfig cfg;
    AtOutcome o = run_at_line(cfg, c.line);
    EXPECT_EQ(o.info + format_result(cfg, o.result), c.reply);
  }
  ModemConfig cfg;
  AtOutcome d = run_at_line(cfg, "E0V0DT 555-1234");
  EXPECT_TRUE(d.dial);
  EXPECT_EQ(d.number, "T 555-1234");
  EXPECT_FALSE(cfg.echo);
  EXPECT_TRUE(run_at_line(cfg, "H0").hang_up);
  EXPECT_TRUE(run_at_line(cfg, "O").online);
}

TEST(ModemCommands, ResultCodesByLevel) {
  struct Case {
    int x;
    bool verbose;
    ModemResult r;
    long bps;
    const char* text;
  };
  const Case cases[] = {
      {4, false, ModemResult::kConnect, 2400, "10\r"},
      {4, false, ModemResult::kConnect, 1200, "5\r"},
      {4, false, ModemResult::kConnect, 300, "1\r"},
      {4, false, ModemResult::kConnect, 9600, "12\r"},
      {0, false, ModemResult::kConnect, 2400, "1\r"},
      {4, true, ModemResult::kConnect, 2400, "\r\nCONNECT 2400\r\n"},
      {0, true, ModemResult::kConnect, 2400, "\r\nCONNECT\r\n"},
      {4, false, ModemResult::kBusy, 0, "7\r"},
      {4, false, ModemResult::kNoAnswer, 0, "8\r"},
      {4, false, ModemResult::kNoDialtone, 0, "6\r"},
      {2, false, ModemResult::kBusy, 0, "3\r"},
      {2, false, ModemResult::kNoDialtone, 0, "6\r"},
      {3, false, ModemResult::kNoDialtone, 0, "3\r"},
      {3, true, ModemResult::kBusy, 0, "\r\nBUSY\r\n"},
      {0, true, ModemResult::kNoAnswer, 0, "\r\nNO CARRIER\r\n"},
      {4, true, ModemResult::kRing, 0, "\r\nRING\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ModemConfig cfg;
    cfg.x_level = c.x;
    cfg.verbose = c.verbose;
    EXPECT_EQ(format_result(cfg, c.r, c.bps), c.text);
  }
}

TEST(ModemDirectory, WhereANumberLeads) {
  const std::string dir =
      "# the phone book\n"
      "\n"
      "555-0100   host.example:2323\n"
      "(555) 0200 exec:sh -c 'echo hi'\n"
      "5550300 tcp:[::1]:23\n"
      "5550400 nonsense\n"
      "5550500 telnet:bbs.example\n"
      "5550600 telnet:[::1]:2323\n"
      "5550700 telnet:bbs.example:0\n";
  struct Case {
    const char* dialled;
    bool with_dir;
    ModemTarget::Kind kind;
    const char* where;
  };
  const Case cases[] = {
      {"T5550100", true, ModemTarget::kTcp, "host.example:2323"},
      {"T 555 0100", true, ModemTarget::kTcp, "host.example:2323"},
      {"P5550200", true, ModemTarget::kExec, "sh -c 'echo hi'"},
      {"5550300", true, ModemTarget::kTcp, "[::1]:23"},
      {"5550400", true, ModemTarget::kBad, ""},
      {"T5559999", true, ModemTarget::kUnknown, ""},
      {"T5550100", false, ModemTarget::kNoDirectory, ""},
      {"T127.0.0.1:2323", false, ModemTarget::kTcp, "127.0.0.1:2323"},
      {"tcp:localhost:23", false, ModemTarget::kTcp, "localhost:23"},
      {"exec:rm -rf x", true, ModemTarget::kBad, ""},
      {"T5550500", true, ModemTarget::kTelnet, "bbs.example:23"},
      {"5550600", true, ModemTarget::kTelnet, "[::1]:2323"},
      {"5550700", true, ModemTarget::kBad, ""},
      {"telnet:localhost", false, ModemTarget::kTelnet, "localhost:23"},
      {"Ttelnet:127.0.0.1:2323", false, ModemTarget::kTelnet, "127.0.0.1:2323"},
      {"T", true, ModemTarget::kBad, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dialled);
    ModemTarget t = find_modem_target(c.dialled, c.with_dir ? &dir : nullptr);
    EXPECT_EQ(t.kind, c.kind);
    EXPECT_EQ(t.where, c.where);
  }
}

// ------------------------------------------------------------ real calls

using Clock = std::chrono::steady_clock;
using test::Listener;
using test::read_from;

// Drives the endpoint as the host does: poll its descriptor, read.  A
// call connects into the listener's backlog while the modem is read.
struct Modem {
  std::unique_ptr<LineEndpoint> line;
  std::string got;

  Modem() {
    std::string error;
    line = open_line("modem:", error);
    EXPECT_TRUE(line) << error;
    line->set_modem(true, true);
    LineFormat f;
    f.bits_per_second = 2400;
    line->set_format(f);
  }
  void send(const std::string& s) {
    line->write_all(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  }
  // Reads until `text` has arrived (true) or `seconds` pass.
  bool expect(const std::string& text, int seconds = 20) {
    auto end = Clock::now() + std::chrono::seconds(seconds);
    while (got.find(text) == std::string::npos) {
      if (Clock::now() > end) return false;
      if (!line->buffered()) {
        pollfd p{line->fd(), POLLIN, 0};
        poll(&p, 1, 50);
      }
      uint8_t buf[512];
      long n = line->read_some(buf, sizeof buf);
      EXPECT_GE(n, 0);
      if (n > 0) got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    }
    got.erase(0, got.find(text) + text.size());
    return true;
  }
};

TEST(ModemLine, CallOverTcpWithEscapeAndHangup) {
  Listener host;
  Modem m;
  m.send("AT\r");
  ASSERT_TRUE(m.expect("AT\r\r\nOK\r\n"));
  m.send("ATI\r");
  ASSERT_TRUE(m.expect("ATI\r\r\nORN modem line\r\n\r\nOK\r\n"));
  m.send("ATS6=0S12=10Q0V0\r");  // no ringing; a guard time of 0.2 s
  ASSERT_TRUE(m.expect("0\r"));
  EXPECT_FALSE(m.line->dcd());
  EXPECT_FALSE(m.line->loses_nothing()) << "no call: what comes is the modem's";
  m.send("ATDT127.0.0.1:" + std::to_string(host.port) + "\r");
  ASSERT_TRUE(m.expect("10\r"));  // CONNECT 2400, the line's speed
  int peer = host.take();
  ASSERT_GE(peer, 0);
  EXPECT_TRUE(m.line->dcd());
  EXPECT_TRUE(m.line->loses_nothing()) << "a TCP call is as whole as TCP";

  m.send("hello+");
  EXPECT_EQ(read_from(peer, 6), "hello+");
  ASSERT_EQ(write(peer, "world", 5), 5);
  ASSERT_TRUE(m.expect("world"));

  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  m.send("+++");
  ASSERT_TRUE(m.expect("0\r"));  // back to commands, the call still up
  EXPECT_TRUE(m.line->dcd());
  m.send("ATO\r");
  ASSERT_TRUE(m.expect("10\r"));
  m.send("more");
  EXPECT_EQ(read_from(peer, 7), "+++more");

  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  m.send("+++");
  ASSERT_TRUE(m.expect("0\r"));
  m.send("ATH\r");
  ASSERT_TRUE(m.expect("0\r"));
  EXPECT_FALSE(m.line->dcd());
  EXPECT_FALSE(m.line->loses_nothing());
  close(peer);
}

TEST(ModemLine, PlusesInsideDataDoNotEscape) {
  Listener host;
  Modem m;
  m.send("ATE0V0S6=0S12=10\r");
  ASSERT_TRUE(m.expect("0\r"));
  m.send("ATD127.0.0.1:" + std::to_string(host.port) + "\r");
  ASSERT_TRUE(m.expect("10\r"));
  int peer = host.take();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  m.send("+++x");  // data follows within the guard time
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  m.send("AT\r");
  EXPECT_EQ(read_from(peer, 7), "+++xAT\r");
  EXPECT_TRUE(m.line->dcd());
  close(peer);
}

TEST(ModemLine, HostClosingIsNoCarrier) {
  Listener host;
  Modem m;
  m.send("ATE0S6=0\r");
  ASSERT_TRUE(m.expect("OK\r\n"));
  m.send("ATDT127.0.0.1:" + std::to_string(host.port) + "\r");
  ASSERT_TRUE(m.expect("CONNECT 2400\r\n"));
  int peer = host.take();
  close(peer);
  ASSERT_TRUE(m.expect("NO CARRIER\r\n"));
  EXPECT_FALSE(m.line->dcd());
  m.send("AT\r");
  EXPECT_TRUE(m.expect("OK\r\n"));
}

// What the call has not taken yet is the modem line's write queue, so the
// host moves it on (and shows a stall) as on any line.
TEST(ModemLine, TheCallsWriteQueueIsTheLines) {
  Listener host;
  Modem m;
  EXPECT_EQ(m.line->write_queue(), nullptr) << "no call, nothing queued";
  m.send("ATE0V0S6=0\r");
  ASSERT_TRUE(m.expect("0\r"));
  m.send("ATD127.0.0.1:" + std::to_string(host.port) + "\r");
  ASSERT_TRUE(m.expect("10\r"));
  int peer = host.take();
  ASSERT_GE(peer, 0);
  WriteQueue* q = m.line->write_queue();
  ASSERT_NE(q, nullptr);
  int small = 4096;
  setsockopt(q->fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  std::string chunk(4096, 'x');
  size_t sent = 0;
  while (q->pending() == 0 && sent < (16u << 20)) {
    m.send(chunk);
    sent += chunk.size();
  }
  ASSERT_GT(q->pending(), 0u) << "the peer took everything at once";
  size_t got = 0;
  auto end = Clock::now() + std::chrono::seconds(20);
  while (got < sent && Clock::now() < end) {
    q->flush();
    pollfd p{peer, POLLIN, 0};
    if (poll(&p, 1, 100) != 1) continue;
    char b[65536];
    ssize_t n = read(peer, b, sizeof b);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  EXPECT_EQ(got, sent);
  EXPECT_EQ(q->pending(), 0u);
  close(peer);
}

struct DirectoryEnv {
  std::string path;
  explicit DirectoryEnv(const std::string& text) {
    char name[] = "/tmp/orn-modem-dir-XXXXXX";
    int fd = mkstemp(name);
    path = name;
    ::write(fd, text.data(), text.size());
    close(fd);
    setenv("ORN_MODEM_DIRECTORY", path.c_str(), 1);
  }
  ~DirectoryEnv() {
    unsetenv("ORN_MODEM_DIRECTORY");
    unlink(path.c_str());
  }
};

TEST(ModemLine, DirectoryNumbers) {
  DirectoryEnv env("555-0100 exec:echo hello from the host; sleep 30\n");
  Modem m;
  m.send("ATE0V0S6=1S7=1\r");
  ASSERT_TRUE(m.expect("0\r"));
  m.send("ATDT5559999\r");  // nobody has that number
  auto asked = Clock::now();
  ASSERT_TRUE(m.expect("8\r"));
  EXPECT_GE(Clock::now() - asked, std::chrono::milliseconds(900));

  m.send("ATDT5550100\r");
  ASSERT_TRUE(m.expect("10\r"));
  ASSERT_TRUE(m.expect("hello from the host"));
  EXPECT_TRUE(m.line->dcd());
  m.line->set_modem(false, true);  // DTR drops: the call ends
  EXPECT_FALSE(m.line->dcd());
  m.line->set_modem(true, true);
  m.send("AT\r");
  EXPECT_TRUE(m.expect("0\r"));
}

// A directory's telnet: entry is dialled as a telnet call: the host gets
// the opening and the terminal's type, data comes undoubled, and a break
// goes as IAC BRK.
TEST(ModemLine, ATelnetEntryCallsInTelnet) {
  Listener host;
  DirectoryEnv env("555-0123 telnet:127.0.0.1:" + std::to_string(host.port) + "\n");
  Modem m;
  m.line->set_terminal_type({[](void*) { return "VT52"; }, nullptr});
  m.send("ATE0V0S6=0\r");
  ASSERT_TRUE(m.expect("0\r"));
  m.send("ATDT5550123\r");
  ASSERT_TRUE(m.expect("10\r"));
  int peer = host.take();
  ASSERT_GE(peer, 0);
  const uint8_t iac = 255, will = 251, do_ = 253, sb = 250, se = 240, ttype = 24, brk = 243;
  std::string opening = read_from(peer, 18);
  EXPECT_NE(opening.find({char(iac), char(will), char(ttype)}), std::string::npos);
  std::string ask = {char(iac),   char(do_), char(ttype), char(iac), char(sb),
                     char(ttype), 1,         char(iac),   char(se)};
  ask += "x\xff\xffy";
  ASSERT_EQ(write(peer, ask.data(), ask.size()), static_cast<ssize_t>(ask.size()));
  ASSERT_TRUE(m.expect("x\xffy"));
  std::string is = {char(iac), char(sb), char(ttype), 0, 'V', 'T', '5', '2', char(iac), char(se)};
  EXPECT_EQ(read_from(peer, is.size()), is);
  m.line->set_break(true);
  m.line->set_break(false);
  EXPECT_EQ(read_from(peer, 2), std::string({char(iac), char(brk)}));
  close(peer);
}

TEST(ModemLine, NoDirectoryAndAbandonedCall) {
  unsetenv("ORN_MODEM_DIRECTORY");
  Modem m;
  m.send("ATE0V0\r");
  ASSERT_TRUE(m.expect("0\r"));
  m.send("ATDT5550100\r");
  ASSERT_TRUE(m.expect("6\r"));
  m.send("ATD\r");
  ASSERT_TRUE(m.expect("4\r"));
  Listener host;
  m.send("ATS6=5DT127.0.0.1:" + std::to_string(host.port) + "\r");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  m.send("\r");  // a key while it rings
  ASSERT_TRUE(m.expect("3\r"));
  EXPECT_FALSE(m.line->dcd());
}

// A directory that is no file (a FIFO nobody writes, an endless device, a
// link, a huge file) is refused at once: the modem answers NO DIALTONE,
// saying why when verbose, stays answering and its memory stays as it was.
TEST(ModemLine, ADirectoryThatIsNoFileIsRefusedAtOnce) {
  char dir[] = "/tmp/orn-modem-bad-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string d = dir;
  ASSERT_EQ(mkfifo((d + "/fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", (d + "/zero").c_str()), 0);
  { std::ofstream(d + "/huge") << "555-0100 127.0.0.1:1\n"; }
  ASSERT_EQ(truncate((d + "/huge").c_str(), off_t{256} << 20), 0);
  const std::pair<std::string, const char*> cases[] = {
      {d + "/fifo", "a FIFO, not a file"},
      {d + "/zero", "a link, not followed"},
      {"/dev/zero", "a device, not a file"},
      {d + "/huge", "too big for a phone directory"},
      {d, "a directory"},
  };
  struct rusage before;
  getrusage(RUSAGE_SELF, &before);
  for (const auto& [path, why] : cases) {
    SCOPED_TRACE(path);
    setenv("ORN_MODEM_DIRECTORY", path.c_str(), 1);
    Modem m;
    m.send("ATE0V0\r");
    ASSERT_TRUE(m.expect("0\r"));
    m.send("ATDT5550100\r");
    ASSERT_TRUE(m.expect("6\r"));
    m.send("ATV1DT5550100\r");
    ASSERT_TRUE(m.expect("DIRECTORY " + path + ": " + why));
    ASSERT_TRUE(m.expect("NO DIALTONE\r\n"));
    m.send("AT\r");
    EXPECT_TRUE(m.expect("OK\r\n")) << "still answering";
  }
  unsetenv("ORN_MODEM_DIRECTORY");
  struct rusage after;
  getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 32 << 10) << "KB more at the peak";
  std::filesystem::remove_all(d);
}

// A host that does not answer: a listener whose backlog is full, so the
// kernel drops further SYNs and a connect stays under way.
struct DeafHost {
  Listener host;
  std::vector<int> queued;
  DeafHost() {
    listen(host.fd, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(host.port));
    // The first fills the queue; the second is one whose SYN is dropped.
    for (int i = 0; i < 2; ++i) {
      int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
      queued.push_back(fd);
    }
    pollfd p{queued[0], POLLOUT, 0};
    poll(&p, 1, 5000);
  }
  ~DeafHost() {
    for (int fd : queued) close(fd);
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(host.port); }
};

// The connect is made from the poll loop: it is given up when S7 is over
// (no answer), or at once by a key, and the modem goes on answering.
TEST(ModemLine, AHostThatDoesNotAnswerWaitsS7OrAKey) {
  DeafHost deaf;
  Modem m;
  m.send("ATE0V0S6=0S7=1\r");
  ASSERT_TRUE(m.expect("0\r"));
  m.send("ATD" + deaf.address() + "\r");
  EXPECT_TRUE(m.expect("8\r", 8)) << "NO ANSWER after S7, not a connect's own time-out";
  EXPECT_FALSE(m.line->dcd());

  m.send("ATS7=30D" + deaf.address() + "\r");
  uint8_t buf[64];
  for (int i = 0; i < 3; ++i) EXPECT_EQ(m.line->read_some(buf, sizeof buf), 0);  // connecting
  m.send("\r");  // a key while it connects
  ASSERT_TRUE(m.expect("3\r", 8));
  EXPECT_FALSE(m.line->dcd());
  m.send("AT\r");
  EXPECT_TRUE(m.expect("0\r"));
}

TEST(ModemLine, ModemTakesNoOptions) {
  std::string error;
  EXPECT_FALSE(open_line("modem:x", error));
  EXPECT_NE(error.find("ORN_MODEM_DIRECTORY"), std::string::npos);
}

}  // namespace
}  // namespace orn::linuxhost
