// Floods over real lines, checked byte for byte: `cat` of a file on the
// default exec: line (a login-line pty, with the kernel's XON/XOFF), and a
// TCP peer that sends a file and closes.  Every byte must arrive, in order,
// before the line counts as closed.
//
// Time limits are fail-safes far beyond what the runs need.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/context.h"
#include "platform/linux/linux_host.h"
#include "serial/comm.h"
#include "serial/comm_wait.h"
#include "serial/serial_state.h"

namespace orn {
namespace {

// 80-byte records without line ends, numbered, so a lost byte shifts
// everything after it.
std::string records(long size) {
  std::string s;
  s.reserve(size);
  char rec[96];
  for (long i = 0; static_cast<long>(s.size()) < size; ++i) {
    snprintf(rec, sizeof rec, "%010ld ", i);
    std::string r = rec;
    for (int c = 11; c < 80; ++c) r += static_cast<char>('A' + (i + c) % 26);
    s += r;
  }
  s.resize(size);
  return s;
}

struct TempFile {
  std::string dir, path;
  explicit TempFile(const std::string& content) {
    char d[] = "/tmp/orn_flood_XXXXXX";
    dir = mkdtemp(d);
    path = dir + "/flood";
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
  }
  ~TempFile() {
    unlink(path.c_str());
    rmdir(dir.c_str());
  }
};

struct Received {
  std::string bytes;
  static void tap(void* arg, const uint8_t* data, size_t n) {
    static_cast<Received*>(arg)->bytes.append(reinterpret_cast<const char*>(data), n);
  }
};

// A headless host on `spec` with the serial layer on COM1, everything
// taken from the ring recorded.
struct Rig {
  std::unique_ptr<LinuxHost> host;
  std::unique_ptr<Context> ctx;
  Received got;

  bool open(const std::string& spec, std::string& error) {
    HostOptions opt;
    opt.com1 = spec;
    opt.headless = true;
    host = make_linux_host(opt, error);
    if (!host) return false;
    ctx = std::make_unique<Context>(*host);
    if (!ctx->allocate_buffers()) return false;
    ctx->settings.port_base = kCom1Base;
    ctx->settings.speed_bps = 115200;
    ctx->settings.terminal_level = 200;
    comm_save_vector(*ctx);
    comm_install_handler(*ctx);
    comm_setup_line(*ctx);
    comm_add_tap(*ctx, RxTap{&Received::tap, &got});
    host->uart(0)->record_writes = true;
    return true;
  }
  ~Rig() {
    if (ctx) {
      comm_restore_vector(*ctx);
      ctx->free_buffers();
    }
  }
  // Takes what arrives, a ring at a time, until the line has closed or
  // the fail-safe runs out; `linger` ticks of not reading in the first
  // rounds let the ring fill and the far end wait.  True when the line closed,
  // with `size_at_close` what had been taken when it first said so.
  bool drain(long& size_at_close, uint32_t linger = 0) {
    uint32_t end = host->tick_count() + 18 * 120;
    int round = 0;
    while (static_cast<int32_t>(host->tick_count() - end) < 0) {
      if (host->line_state(0) == Platform::LineState::kClosed) {
        size_at_close = static_cast<long>(got.bytes.size());
        return true;
      }
      host->wait(host->tick_count() + 18);
      if (linger && ++round < 8) host->wait(host->tick_count() + linger);
      const uint8_t* data;
      size_t n;
      while ((n = comm_peek_run(*ctx, &data, kRingSize)) > 0) comm_take_run(*ctx, n);
    }
    return false;
  }
  int xoffs_written() const {
    int n = 0;
    for (const RegWrite& w : host->uart(0)->writes) n += w.reg == 0 && w.value == 0x13;
    return n;
  }
};

// The first place two byte strings differ, for a readable failure.
std::string first_difference(const std::string& got, const std::string& want) {
  size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  if (i == got.size() && i == want.size()) return "none";
  return "at byte " + std::to_string(i) + " of " + std::to_string(want.size()) + " (got " +
         std::to_string(got.size()) + ")";
}

TEST(LineFloods, CatOfSixteenMebibytesOnTheDefaultExecLineArrivesWholeEveryTime) {
  const std::string want = records(16L << 20);
  TempFile file(want);
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    Rig rig;
    std::string error;
    ASSERT_TRUE(rig.open("exec:cat '" + file.path + "'", error)) << error;
    long at_close = -1;
    ASSERT_TRUE(rig.drain(at_close));
    // The pty holds the writer while the ring is full: asking it to stop
    // with XOFF races with its output in the kernel and loses bytes.
    EXPECT_EQ(rig.xoffs_written(), 0);
    EXPECT_EQ(at_close, static_cast<long>(want.size()));
    EXPECT_EQ(first_difference(rig.got.bytes, want), "none");
    EXPECT_FALSE(rig.host->io_in(kCom1Base + 6) & 0x80) << "carrier after the close";
  }
}

int free_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

struct SocatSender {
  pid_t pid = -1;
  int port = 0;
  // socat sends `path` to the first connection on a free port and closes.
  bool start(const std::string& path) {
    port = free_port();
    pid = fork();
    if (pid == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      std::string listen = "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr";
      execlp("socat", "socat", "-u", ("OPEN:" + path).c_str(), listen.c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid > 0;
  }
  ~SocatSender() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

TEST(LineFloods, ATcpPeerThatSendsAndClosesIsReadToTheLastByteBeforeTheLineCloses) {
  const std::string want = records(4L << 20);
  TempFile file(want);
  SocatSender peer;
  ASSERT_TRUE(peer.start(file.path));
  Rig rig;
  std::string error;
  bool opened = false;
  for (int i = 0; i < 200 && !opened; ++i) {  // until socat listens
    opened = rig.open("tcp:127.0.0.1:" + std::to_string(peer.port), error);
    if (!opened) poll(nullptr, 0, 50);
  }
  ASSERT_TRUE(opened) << error;
  // Slow at first, so the peer has sent everything and closed while most
  // of it still waits in the kernel and the ring stands full.
  long at_close = -1;
  ASSERT_TRUE(rig.drain(at_close, 9));
  EXPECT_EQ(rig.xoffs_written(), 0);
  EXPECT_EQ(at_close, static_cast<long>(want.size()));
  EXPECT_EQ(first_difference(rig.got.bytes, want), "none");
  EXPECT_FALSE(rig.host->io_in(kCom1Base + 6) & 0x80) << "carrier after the close";
}

// A sender far ahead of a line that reads late: the one wait ends when the
// line has worked the backlog off to its mark, not at the deadline.
TEST(LineFloods, AWaitEndsWhenTheLineHasWorkedItsBacklogOff) {
  Rig rig;
  std::string error;
  ASSERT_TRUE(
      rig.open("exec:stty raw -echo && echo ready && sleep 1 && exec cat >/dev/null", error))
      << error;
  Context& ctx = *rig.ctx;
  rig.host->uart(0)->record_writes = false;
  uint32_t fail_safe = comm_deadline(ctx, 18 * 20);
  while (rig.got.bytes.find("ready") == std::string::npos &&
         !comm_deadline_passed(ctx, fail_safe)) {
    rig.host->wait(comm_deadline(ctx, 2));
    const uint8_t* data;
    while (size_t n = comm_peek_run(ctx, &data, kRingSize)) comm_take_run(ctx, n);
  }
  ASSERT_NE(rig.got.bytes.find("ready"), std::string::npos) << rig.got.bytes;
  const std::string out(200 << 10, 'x');
  ASSERT_TRUE(comm_queue_block(ctx, reinterpret_cast<const uint8_t*>(out.data()), out.size()));
  rig.host->poll();
  ASSERT_FALSE(comm_line_caught_up(ctx)) << "the line took it all at once";
  uint32_t deadline = comm_deadline(ctx, 18 * 10);
  EXPECT_TRUE(comm_wait_caught_up(ctx, deadline));
  EXPECT_TRUE(comm_line_caught_up(ctx));
  EXPECT_FALSE(comm_deadline_passed(ctx, deadline));
  EXPECT_LE(rig.host->line_backlog(0), rig.host->line_backlog_mark(0));
}

}  // namespace
}  // namespace orn
