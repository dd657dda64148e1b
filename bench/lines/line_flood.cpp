// A flood of 80-byte records (64 MiB unless a size is given) over three
// links, into ORN's receive ring with nothing drawn (as raw transfers take
// it) and through the terminal onto the page, beside socat moving the same
// bytes over the same kind of link in the same run.  Prints MB/s.
//
//   orn_line_bench [SIZE_MIB] [exec|tcp|pty ...]
//
// exec: `cat FILE` on ORN's default pseudo-terminal line, against socat's
//       EXEC with a pty.
// tcp:  socat sends FILE from a listening socket; ORN (or a socat reader)
//       connects.
// pty:  a socat pty pair; cat writes FILE into one end, ORN (or a socat
//       reader) opens the other as a device.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/context.h"
#include "platform/linux/linux_host.h"
#include "serial/comm.h"
#include "serial/line_scope.h"
#include "serial/serial_state.h"
#include "terminal/terminal.h"

namespace {

using orn::Context;
using orn::HostOptions;
using orn::LinuxHost;

double now_s() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

pid_t spawn(const std::string& command) {
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

void stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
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

bool wait_path(const std::string& p) {
  for (int i = 0; i < 200; ++i) {
    struct stat st;
    if (stat(p.c_str(), &st) == 0) return true;
    poll(nullptr, 0, 25);
  }
  return false;
}

bool wait_listen(int port) {
  for (int i = 0; i < 200; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    if (ok) return true;
    poll(nullptr, 0, 25);
  }
  return false;
}

// A link of one kind, set up afresh for each reader.
struct Link {
  std::string kind, file, dir;
  pid_t helper = -1, writer = -1;
  int port = 0;

  // Prepares the far side; returns ORN's line spec.
  std::string prepare() {
    if (kind == "exec") return "exec:cat '" + file + "'";
    if (kind == "tcp") {
      port = free_port();
      // Two connections: the probe below and the reader.
      helper = spawn("socat -u OPEN:'" + file + "' TCP-LISTEN:" + std::to_string(port) +
                     ",bind=127.0.0.1,reuseaddr");
      wait_listen(port);
      stop(helper);
      helper = spawn("socat -u OPEN:'" + file + "' TCP-LISTEN:" + std::to_string(port) +
                     ",bind=127.0.0.1,reuseaddr");
      poll(nullptr, 0, 200);
      return "tcp:127.0.0.1:" + std::to_string(port);
    }
    std::string a = dir + "/a", b = dir + "/b";
    unlink(a.c_str());
    unlink(b.c_str());
    helper = spawn("socat PTY,raw,echo=0,link=" + a + " PTY,raw,echo=0,link=" + b);
    wait_path(a);
    wait_path(b);
    return a;
  }
  // Starts the bytes moving (the pty pair's writer).
  void start() {
    if (kind == "pty") writer = spawn("cat '" + file + "' > " + dir + "/b");
  }
  std::string socat_reader(long size) {
    if (kind == "exec")
      return "socat -u EXEC:\"cat '" + file + "'\",pty,setsid,ctty OPEN:/dev/null";
    if (kind == "tcp") return "socat -u TCP:127.0.0.1:" + std::to_string(port) + " OPEN:/dev/null";
    // The pair never reports an end: socat stops after the flood's bytes.
    return "socat -u OPEN:" + dir + "/a,raw,echo=0,readbytes=" + std::to_string(size) +
           " OPEN:/dev/null";
  }
  void finish() {
    stop(writer);
    stop(helper);
  }
};

// Bytes ORN took in `seconds`, or -1 when the line did not open.
double orn_run(Link& link, long size, bool drawn) {
  std::string spec = link.prepare();
  HostOptions opt;
  opt.com1 = spec;
  opt.headless = true;
  std::string error;
  auto host = orn::make_linux_host(opt, error);
  if (!host) {
    std::fprintf(stderr, "%s: %s\n", link.kind.c_str(), error.c_str());
    link.finish();
    return -1;
  }
  auto ctx = std::make_unique<Context>(*host);
  ctx->allocate_buffers();
  ctx->settings.port_base = orn::kCom1Base;
  ctx->settings.speed_bps = 115200;
  ctx->settings.terminal_level = 200;
  orn::comm_save_vector(*ctx);
  orn::comm_install_handler(*ctx);
  orn::comm_setup_line(*ctx);
  orn::term_init(*ctx);
  std::optional<orn::ScopedRawReceive> raw;
  if (!drawn) raw.emplace(*ctx);
  long got = 0;
  orn::RxTap tap;
  tap.fn = [](void* arg, const uint8_t*, size_t n) {
    *static_cast<long*>(arg) += static_cast<long>(n);
  };
  tap.arg = &got;
  orn::comm_add_tap(*ctx, tap);
  double t0 = now_s();
  link.start();
  uint32_t idle_limit = 18 * 10;
  uint32_t last = host->tick_count();
  while (got < size) {
    if (ctx->serial.ring.empty()) {
      if (!host->wait(host->tick_count() + 18)) break;
      if (ctx->serial.ring.empty()) {
        if (host->tick_count() - last > idle_limit) break;
        continue;
      }
    }
    last = host->tick_count();
    if (drawn) {
      while (!ctx->serial.ring.empty()) {
        const uint8_t* run = nullptr;
        size_t n = orn::comm_peek_run(*ctx, &run, orn::kRingSize);
        orn::comm_take_run(*ctx, orn::term_feed(*ctx, run, n));
      }
    } else {
      const uint8_t* data;
      size_t n;
      while ((n = orn::comm_peek_run(*ctx, &data, 1 << 16)) > 0) {
        orn::comm_take_run(*ctx, n);
      }
    }
  }
  double t = now_s() - t0;
  orn::comm_restore_vector(*ctx);
  ctx->free_buffers();
  ctx.reset();
  host.reset();
  if (got != size)
    std::fprintf(stderr, "%s: ORN took %ld of %ld bytes\n", link.kind.c_str(), got, size);
  link.finish();
  return got / t / 1e6;
}

double socat_run(Link& link, long size) {
  link.prepare();
  double t0 = now_s();
  pid_t reader = spawn(link.socat_reader(size));
  link.start();
  waitpid(reader, nullptr, 0);
  double t = now_s() - t0;
  link.finish();
  return size / t / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  long mib = argc > 1 ? std::atol(argv[1]) : 64;
  if (mib <= 0) mib = 64;
  std::vector<std::string> kinds;
  for (int i = 2; i < argc; ++i) kinds.push_back(argv[i]);
  if (kinds.empty()) kinds = {"exec", "tcp", "pty"};
  signal(SIGPIPE, SIG_IGN);
  char dir[] = "/tmp/orn_line_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  std::string file = std::string(dir) + "/flood";
  long size = mib << 20;
  {
    FILE* f = std::fopen(file.c_str(), "wb");
    std::string rec(80, ' ');
    for (long i = 0; i < size / 80 + 1; ++i) {
      std::snprintf(rec.data(), 81, "%010ld ", i);
      for (int c = 11; c < 80; ++c) rec[c] = static_cast<char>('A' + (i + c) % 26);
      std::fwrite(rec.data(), 1, std::min<long>(80, size - i * 80), f);
    }
    std::fclose(f);
  }
  std::printf("%-5s %12s %12s %12s %8s\n", "link", "socat MB/s", "ring MB/s", "screen MB/s",
              "ring %");
  for (const std::string& k : kinds) {
    Link link{k, file, dir};
    double s = socat_run(link, size);
    double raw = orn_run(link, size, false);
    double shown = orn_run(link, size, true);
    std::printf("%-5s %12.1f %12.1f %12.1f %7.0f%%\n", k.c_str(), s, raw, shown, 100 * raw / s);
    std::fflush(stdout);
  }
  unlink(file.c_str());
  std::string rm = std::string("rm -rf '") + dir + "'";
  std::system(rm.c_str());
  return 0;
}
