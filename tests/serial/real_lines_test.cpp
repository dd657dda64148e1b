// Real lines through the Linux host and the serial layer: a peer program on
// an exec: pseudo-terminal, and one on the far end of a socat pty pair
// opened as a device.  Each run moves 8 MiB of every byte value both ways
// and checks every byte on both sides; a text run checks flow control both
// ways (both lines hold their writer while ORN does not read, so ORN never
// needs to send XOFF; the peer's XOFF holds ORN).  The peer is this test
// binary started again with ORN_PEER set.
//
// Time limits here are fail-safes far beyond what the runs need; nothing
// asserts on speed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "core/context.h"
#include "platform/linux/linux_host.h"
#include "serial/comm.h"
#include "serial/serial_state.h"
#include "tests/support/linux_rig.h"

namespace orn {
namespace {

constexpr long kBinaryBytes = 8L << 20;
constexpr int kHeldBytes = 100;

uint8_t peer_pattern(long i) { return static_cast<uint8_t>(i ^ (i >> 8) ^ (i >> 16)); }
uint8_t orn_pattern(long i) { return static_cast<uint8_t>(i * 13 + (i >> 8)); }

std::string text_stream() {
  std::string s;
  char line[64];
  for (int i = 0; i < 6000; ++i) {
    snprintf(line, sizeof line, "%06d the quick brown fox jumps over the lazy dog\r\n", i);
    s += line;
  }
  return s;
}

// ---------------------------------------------------------------- the peer

struct Peer {
  int fd_in = 0, fd_out = 1;

  bool wait_io(bool want_out, int ms, bool& readable, bool& writable) {
    short out_events = want_out ? POLLOUT : 0;
    pollfd p[2] = {{fd_in, POLLIN, 0}, {fd_out, out_events, 0}};
    bool same = fd_in == fd_out;
    if (same) p[0].events |= out_events;
    int r = ::poll(p, same ? 1 : 2, ms);
    readable = r > 0 && (p[0].revents & (POLLIN | POLLHUP));
    writable = r > 0 && ((same ? p[0].revents : p[1].revents) & POLLOUT);
    return r >= 0;
  }
  void put(const void* p, size_t n) {
    auto* b = static_cast<const uint8_t*>(p);
    while (n > 0) {
      ssize_t w = ::write(fd_out, b, n);
      if (w > 0)
        b += w, n -= w;
      else {
        pollfd q{fd_out, POLLOUT, 0};
        ::poll(&q, 1, 1000);
      }
    }
  }
};

void peer_result(const std::string& text) {
  if (const char* path = std::getenv("ORN_PEER_RESULT")) {
    std::ofstream(path) << text;
  }
}

// Sends its pattern and checks ORN's, both at once, then waits for 'Q'.
void peer_binary(Peer& p) {
  long sent = 0, got = 0, bad = -1;
  bool quit = false;
  uint8_t buf[8192];
  while (!(sent == kBinaryBytes && quit)) {
    bool rd, wr;
    p.wait_io(sent < kBinaryBytes, 60000, rd, wr);
    if (rd) {
      ssize_t n = ::read(p.fd_in, buf, sizeof buf);
      if (n == 0 || (n < 0 && errno != EAGAIN)) break;
      for (ssize_t i = 0; i < n; ++i) {
        if (got == kBinaryBytes) {
          if (buf[i] == 'Q') quit = true;
          continue;
        }
        if (buf[i] != orn_pattern(got) && bad < 0) bad = got;
        ++got;
      }
    }
    if (wr && sent < kBinaryBytes) {
      long n = std::min<long>(sizeof buf, kBinaryBytes - sent);
      for (long i = 0; i < n; ++i) buf[i] = peer_pattern(sent + i);
      ssize_t w = ::write(p.fd_out, buf, n);
      if (w > 0) sent += w;
    }
  }
  std::ostringstream r;
  r << "received " << got << " first_bad " << bad;
  peer_result(r.str());
}

// Sends text honouring ORN's XOFF, then holds ORN with its own XOFF and
// counts what arrives while it holds.
void peer_flow(Peer& p) {
  std::string text = text_stream();
  size_t sent = 0;
  bool paused = false;
  int xoffs = 0, xons = 0, held = 0, after = 0;
  uint8_t buf[4096];
  auto take = [&](int ms, int* count) {
    bool rd, wr;
    p.wait_io(false, ms, rd, wr);
    if (!rd) return false;
    ssize_t n = ::read(p.fd_in, buf, sizeof buf);
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] == 0x13)
        paused = true, ++xoffs;
      else if (buf[i] == 0x11)
        paused = false, ++xons;
      else if (count)
        ++*count;
    }
    return n > 0;
  };
  while (sent < text.size() || paused) {
    if (paused) {
      take(60000, nullptr);
      continue;
    }
    bool rd, wr;
    p.wait_io(true, 60000, rd, wr);
    if (rd) take(0, nullptr);
    if (wr && !paused) {
      size_t n = std::min<size_t>(256, text.size() - sent);
      ssize_t w = ::write(p.fd_out, text.data() + sent, n);
      if (w > 0) sent += w;
    }
  }
  // Now the other way: hold ORN, then release it.
  p.put("\x13H", 2);
  int64_t until = 0;
  for (int i = 0; i < 10; ++i) take(100, &held);  // a second of listening
  (void)until;
  p.put("\x11", 1);
  while (after < kHeldBytes && take(30000, &after)) {
  }
  std::ostringstream r;
  r << "xoffs " << xoffs << " xons " << xons << " held " << held << " after " << after;
  peer_result(r.str());
}

int run_peer_if_asked() {
  const char* mode = std::getenv("ORN_PEER");
  if (!mode) return 0;
  Peer p;
  if (const char* dev = std::getenv("ORN_PEER_DEVICE")) {
    p.fd_in = p.fd_out = open(dev, O_RDWR | O_NOCTTY);
    if (p.fd_in < 0) _exit(2);
  }
  termios t;
  if (tcgetattr(p.fd_in, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(p.fd_in, TCSANOW, &t);
  }
  fcntl(p.fd_in, F_SETFL, fcntl(p.fd_in, F_GETFL) | O_NONBLOCK);
  fcntl(p.fd_out, F_SETFL, fcntl(p.fd_out, F_GETFL) | O_NONBLOCK);
  p.put("R", 1);  // raw now: ORN may start
  if (std::strcmp(mode, "binary") == 0)
    peer_binary(p);
  else
    peer_flow(p);
  _exit(0);
}

// Runs before the test runner's main, so the binary can be its own peer.
const int peer_hook = run_peer_if_asked();

std::string self_path() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, n) : std::string();
}

std::string read_file(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// ------------------------------------------------------------ ORN's side

using Rig = test::LinuxRig;

struct Socat {
  pid_t pid = -1;
  std::string a, b;
  bool start() {
    std::string base = "/tmp/orn-test-" + std::to_string(getpid());
    a = base + "-a";
    b = base + "-b";
    pid = fork();
    if (pid == 0) {
      int null = ::open("/dev/null", O_WRONLY);
      dup2(null, 2);
      execlp("socat", "socat", ("pty,raw,echo=0,link=" + a).c_str(),
             ("pty,raw,echo=0,link=" + b).c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 300; ++i) {  // up to 30 s for both links
      struct stat st;
      if (stat(a.c_str(), &st) == 0 && stat(b.c_str(), &st) == 0) return true;
      int status;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return false;
      }
      poll(nullptr, 0, 100);
    }
    return false;
  }
  ~Socat() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

enum class Kind { kExec, kDevice };

void PrintTo(Kind k, std::ostream* os) { *os << (k == Kind::kExec ? "exec pty" : "socat device"); }

struct Line {
  Socat socat;
  pid_t peer = -1;
  std::string result_path;
  std::string spec;

  // Starts the peer in `mode` and returns the spec ORN opens, or "" (skip).
  bool start(Kind kind, const char* mode, std::string& skip) {
    result_path = "/tmp/orn-test-" + std::to_string(getpid()) + "-" + mode + ".result";
    unlink(result_path.c_str());
    std::string self = self_path();
    if (kind == Kind::kExec) {
      spec = "exec:ORN_PEER=" + std::string(mode) + " ORN_PEER_RESULT='" + result_path +
             "' exec '" + self + "'";
      return true;
    }
    if (!socat.start()) {
      skip = "socat is not installed or did not start";
      return false;
    }
    spec = socat.a;
    peer = fork();
    if (peer == 0) {
      setenv("ORN_PEER", mode, 1);
      setenv("ORN_PEER_DEVICE", socat.b.c_str(), 1);
      setenv("ORN_PEER_RESULT", result_path.c_str(), 1);
      execl(self.c_str(), self.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return true;
  }
  // Waits for the peer to finish (the exec line loses carrier; a device
  // peer is a child here) and returns its verdict.
  std::string finish(Rig& rig) {
    uint32_t d = rig.deadline(60);
    if (peer > 0) {
      int status;
      while (waitpid(peer, &status, WNOHANG) != peer && !rig.past(d))
        rig.host->wait(rig.host->tick_count() + 2);
      peer = -1;
    } else {
      while (rig.carrier() && !rig.past(d)) {
        rig.host->wait(rig.host->tick_count() + 2);
        while (rig.ctx->serial.ring.count() > 0) comm_read_byte(*rig.ctx);
      }
    }
    std::string r = read_file(result_path);
    unlink(result_path.c_str());
    return r;
  }
  ~Line() {
    if (peer > 0) {
      kill(peer, SIGKILL);
      waitpid(peer, nullptr, 0);
    }
  }
};

class RealLine : public ::testing::TestWithParam<Kind> {};

// What one exchange of 8 MiB each way gave.
struct Exchange {
  long sent = 0, got = 0, first_bad = -1;
  std::string verdict;  // the peer's
  long dropped = 0;     // bytes ORN dropped after its line took nothing for ten seconds
};

void exchange(Kind kind, Exchange& x) {
  Line line;
  std::string skip;
  ASSERT_TRUE(line.start(kind, "binary", skip)) << skip << " (make test installs socat)";
  Rig rig;
  std::string error;
  // RTS/CTS framing: the ring's stop and release move RTS, not XOFF bytes
  // inside the binary stream; a full ring simply stops the reading.
  ASSERT_TRUE(rig.open(line.spec, true, error)) << error;
  rig.ctx->serial.rx_raw = 1;
  ASSERT_TRUE(rig.await_ready());

  uint32_t d = rig.deadline(300);
  while ((x.sent < kBinaryBytes || x.got < kBinaryBytes) && !rig.past(d)) {
    // Send less per round than is drained: a relay such as socat stops
    // both directions while one is blocked, so ORN must not fall behind
    // on its input for long while it writes.
    for (int i = 0; i < 2048 && x.sent < kBinaryBytes; ++i)
      comm_send_byte(*rig.ctx, orn_pattern(x.sent++));
    // Drain at most part of the ring each round, so it fills and the
    // platform has to stop reading the line.
    for (int i = 0; i < 3000 && rig.ctx->serial.ring.count() > 0; ++i) {
      int b = comm_read_byte(*rig.ctx);
      if (b != peer_pattern(x.got) && x.first_bad < 0) x.first_bad = x.got;
      ++x.got;
    }
    if (x.sent < kBinaryBytes)
      rig.host->poll();
    else if (rig.ctx->serial.ring.count() == 0)
      rig.host->wait(rig.host->tick_count() + 18);
  }
  comm_send_byte(*rig.ctx, 'Q');
  rig.host->poll();
  x.verdict = line.finish(rig);
  x.dropped = rig.host->take_line_dropped(0);
}

TEST_P(RealLine, EightMebibytesOfEveryByteValueBothWays) {
  Exchange x;
  exchange(GetParam(), x);
  if (HasFatalFailure()) return;
  EXPECT_EQ(x.got, kBinaryBytes);
  EXPECT_EQ(x.first_bad, -1);
  EXPECT_EQ(x.sent, kBinaryBytes);
  EXPECT_EQ(x.dropped, 0);
  EXPECT_EQ(x.verdict, "received " + std::to_string(kBinaryBytes) + " first_bad -1");
}

TEST_P(RealLine, AFullRingHoldsThePeerWithoutXoffAndThePeersXoffHoldsOrn) {
  Line line;
  std::string skip;
  ASSERT_TRUE(line.start(GetParam(), "flow", skip)) << skip << " (make test installs socat)";
  Rig rig;
  std::string error;
  ASSERT_TRUE(rig.open(line.spec, false, error)) << error;
  ASSERT_TRUE(rig.await_ready());

  const std::string expected = text_stream();
  std::string text;
  bool sent_held = false, released = false;
  int held_full = 0;
  uint32_t d = rig.deadline(300);
  while (!released && !rig.past(d)) {
    uint16_t before = rig.ctx->serial.ring.count();
    // Read only when the line has gone quiet: the peer must really be held
    // with the ring just short of the stop mark.
    bool quiet =
        !rig.host->wait(rig.host->tick_count() + 3) || rig.ctx->serial.ring.count() == before;
    if (!quiet) continue;
    if (rig.ctx->serial.ring.count() == kRingStop - 1) ++held_full;
    EXPECT_EQ(rig.ctx->serial.rx_throttled, 0);
    while (rig.ctx->serial.ring.count() > 0) {
      int b = comm_read_byte(*rig.ctx);
      // What the terminal emulator does with the host's XOFF and XON.
      if (b == 0x13) {
        rig.ctx->serial.tx_held = 1;
      } else if (b == 0x11) {
        rig.ctx->serial.tx_held = 0;
        comm_send_byte(*rig.ctx, 256);
        released = sent_held;
      } else if (b == 'H' && rig.ctx->serial.tx_held) {
        for (int i = 0; i < kHeldBytes; ++i) comm_send_byte(*rig.ctx, 'a' + i % 26);
        sent_held = true;
      } else {
        text += static_cast<char>(b);
      }
    }
  }
  rig.host->poll();
  EXPECT_GE(held_full, 1);
  EXPECT_TRUE(text == expected) << "received " << text.size() << " of " << expected.size();
  std::string r = line.finish(rig);
  int xoffs = -1, xons = -1, held = -1, after = -1;
  ASSERT_EQ(sscanf(r.c_str(), "xoffs %d xons %d held %d after %d", &xoffs, &xons, &held, &after), 4)
      << r;
  EXPECT_EQ(xoffs, 0);           // the kernel held the peer, not an XOFF ...
  EXPECT_EQ(xons, 0);            // ... so no XON either
  EXPECT_EQ(held, 0);            // ORN sent nothing while held
  EXPECT_EQ(after, kHeldBytes);  // and everything once released
}

INSTANTIATE_TEST_SUITE_P(Lines, RealLine, ::testing::Values(Kind::kExec, Kind::kDevice),
                         [](const auto& info) {
                           return info.param == Kind::kExec ? "ExecPty" : "SocatDevice";
                         });

// While a program runs the line goes on as under interrupts: the host's
// bytes fill the ring.  A pty holds its writer by itself, so the ring
// stops one short of the XOFF mark and no XOFF is sent.  The host here
// writes more than the ring holds, then says so; the program waits for
// that and a little more, so the ring is full only if the line was served
// meanwhile.
TEST(LiveLine, GoesOnWhileAProgramRuns) {
  char tmpl[] = "/tmp/orn-host-XXXXXX";
  ASSERT_TRUE(mkdtemp(tmpl));
  std::string dir = tmpl;
  std::ofstream(dir + "/host.sh")
      << "stty raw -echo\n"
         "i=0; while [ $i -lt 100 ]; do\n"
         "  printf '%s\\n' 0123456789012345678901234567890123456789012345678\n"
         "  i=$((i+1))\n"
         "done\n"
         "echo done > "
      << dir << "/got\nexec sleep 60\n";
  Rig rig;
  std::string error;
  ASSERT_TRUE(rig.open("exec:sh " + dir + "/host.sh", false, error)) << error;
  int result =
      rig.host->run_command("i=0; until [ -s " + dir +
                            "/got ]; do sleep 0.05; i=$((i+1)); [ $i -gt 1200 ] && exit 3; "
                            "done; sleep 1; exit 0");
  EXPECT_EQ(result, 0) << "the host never wrote its lines";
  EXPECT_EQ(rig.ctx->serial.rx_throttled, 0);
  EXPECT_EQ(rig.ctx->serial.ring.count(), kRingStop - 1);
  std::string first;
  for (int i = 0; i < 10; ++i) first += static_cast<char>(comm_read_byte(*rig.ctx));
  EXPECT_EQ(first, "0123456789");
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
}  // namespace orn
