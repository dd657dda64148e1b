// Links for interop tests with real peer programs over pseudo-terminals.
//
//   PtyPair       a pseudo-terminal pair in raw mode; `slave_path` is what
//                 ORN opens as a line (--com1 /dev/pts/N, or HostRig).
//   Relay         copies bytes between the masters of two PtyPairs in both
//                 directions, optionally dropping, duplicating or
//                 corrupting one byte in `one_in` (a fixed seed makes a run
//                 repeatable; `Fault` picks one kind or all three).  The
//                 usual link is
//                     peer <-> pair A <-> Relay <-> pair B <-> ORN
//                 and the same link serves peer-to-peer runs.
//   PeerProcess   a peer program (run by /bin/sh -c) with a pty slave as
//                 stdin and stdout, stderr to a log file, in a directory of
//                 the test's own, with the flush shim preloaded.
//   HostRig       ORN's side without a screen: a headless LinuxHost on a
//                 line spec and a Context with the serial layer programmed
//                 at 8N1, ready for an engine call.
//   TempDir       a fresh directory, removed with all it holds.
//   Watchdog      a fail-safe for a call that blocks on the line: after its
//                 time it sends this process SIGTERM, which the host takes
//                 as "end the program", so every wait returns.
//
// The flush shim (ORN_FLUSH_SHIM, built from tests/support/shim/): peers
// such as the lrzsz programs call tcflush(TCOFLUSH or TCIOFLUSH) when they
// end.  On a pty that throws away bytes the other side has not read yet,
// bytes a real UART would already have sent, so the other side waits for
// an answer that never comes.  The shim keeps the output of such a flush on
// a pty.  ORN itself never discards its output.
// The receivers also flush their input right after each answer (ACK, NAK,
// 'C').  On a pty ORN's next block is often there before that flush, where
// a line would still be carrying it; the peer then waits out its own
// time-out (5 to 14 s) for a block it threw away.  So a flush that follows
// the peer's own write with no read between drops only what had arrived
// before that write; any other input flush drops everything.
//
// Example:
//   PtyPair a, b;  Relay relay(a, b);  TempDir dir;
//   PeerProcess peer(a, "rx -c out.bin", dir.path);
//   HostRig rig;  rig.open(b.slave_path);
//   ... run an engine on rig.ctx() ...;  peer.wait(60);
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "core/context.h"
#include "platform/linux/linux_host.h"
#include "serial/comm.h"
#include "serial/serial_state.h"

namespace orn::test {

class PtyPair {
 public:
  PtyPair() {
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
    slave_path = name;
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  ~PtyPair() {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;
  bool ok() const { return master >= 0 && slave >= 0; }

  int master = -1, slave = -1;
  std::string slave_path;
};

// What the relay does to a byte it hits.
enum class Fault { kAny, kDrop, kCorrupt };

class Relay {
 public:
  // `one_in` 0: every byte passes unchanged.
  Relay(PtyPair& a, PtyPair& b, long one_in = 0, unsigned seed = 1, Fault kind = Fault::kAny)
      : a_(a.master), b_(b.master), one_in_(one_in), kind_(kind), rng_(seed) {
    if (::pipe(stop_) != 0) stop_[0] = stop_[1] = -1;
    thread_ = std::thread([this] { run(); });
  }
  ~Relay() {
    char c = 0;
    if (::write(stop_[1], &c, 1) != 1) {
    }
    thread_.join();
    ::close(stop_[0]);
    ::close(stop_[1]);
  }
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;

  long faults() const { return faults_; }
  long bytes() const { return bytes_; }

 private:
  struct Direction {
    int from, to;
    std::string pending;
  };

  void run() {
    Direction ab{a_, b_, {}}, ba{b_, a_, {}};
    for (;;) {
      pollfd p[3] = {{stop_[0], POLLIN, 0}, {a_, 0, 0}, {b_, 0, 0}};
      // Read a side only while its bytes can go on, so a stalled reader
      // holds back its sender as a full UART would.
      p[1].events = static_cast<short>((ab.pending.size() < kHold ? POLLIN : 0) |
                                       (ba.pending.empty() ? 0 : POLLOUT));
      p[2].events = static_cast<short>((ba.pending.size() < kHold ? POLLIN : 0) |
                                       (ab.pending.empty() ? 0 : POLLOUT));
      if (::poll(p, 3, -1) < 0) continue;
      if (p[0].revents) return;
      move(ab);
      move(ba);
    }
  }
  void move(Direction& d) {
    uint8_t buf[4096];
    ssize_t n = ::read(d.from, buf, sizeof buf);
    for (ssize_t i = 0; i < n; ++i) pass(d.pending, buf[i]);
    if (n > 0) bytes_ += n;
    while (!d.pending.empty()) {
      ssize_t w = ::write(d.to, d.pending.data(), d.pending.size());
      if (w <= 0) break;
      d.pending.erase(0, static_cast<size_t>(w));
    }
  }
  void pass(std::string& out, uint8_t byte) {
    if (one_in_ > 0 && std::uniform_int_distribution<long>(0, one_in_ - 1)(rng_) == 0) {
      ++faults_;
      int what = kind_ == Fault::kDrop      ? 0
                 : kind_ == Fault::kCorrupt ? 2
                                            : std::uniform_int_distribution<int>(0, 2)(rng_);
      switch (what) {
        case 0:
          return;  // dropped
        case 1:
          out += static_cast<char>(byte);  // duplicated
          break;
        default:
          byte ^= static_cast<uint8_t>(std::uniform_int_distribution<int>(1, 255)(rng_));
      }
    }
    out += static_cast<char>(byte);
  }

  static constexpr size_t kHold = 8192;
  int a_, b_;
  long one_in_;
  Fault kind_;
  std::mt19937 rng_;
  int stop_[2] = {-1, -1};
  std::atomic<long> faults_{0}, bytes_{0};
  std::thread thread_;
};

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/orn-xfer-XXXXXX";
    if (::mkdtemp(tmpl)) path = tmpl;
  }
  // Folders a test made inside (a receiver's download folder) go too.
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::string file(const std::string& name) const { return path + "/" + name; }
  std::string path;
};

inline std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void write_file(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

// Bytes of every value in an order that shows a shifted or lost block.
inline std::string pattern_bytes(size_t n, unsigned seed = 7) {
  std::string s(n, '\0');
  std::mt19937 rng(seed);
  for (auto& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

class Watchdog {
 public:
  explicit Watchdog(int seconds)
      : thread_([this, seconds] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!done_cv_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
            fired = true;
            ::kill(::getpid(), SIGTERM);
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    thread_.join();
  }
  std::atomic<bool> fired{false};

 private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread thread_;
};

class PeerProcess {
 public:
  PeerProcess(PtyPair& pty, const std::string& command, const std::string& dir) {
    log_path = dir + "/.peer.log";
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      ::dup2(pty.slave, 0);
      ::dup2(pty.slave, 1);
      int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (log >= 0) ::dup2(log, 2);
      ::setenv("LD_PRELOAD", ORN_FLUSH_SHIM, 1);
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~PeerProcess() {
    if (pid_ > 0) {
      ::kill(-pid_, SIGKILL);
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // The exit status, or -1 when it has not ended within `seconds` (it is
  // then killed).
  // True while the process runs; it is reaped once it has ended.
  bool running() {
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return pid_ > 0;
  }
  int wait(int seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (pid_ > 0) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (std::chrono::steady_clock::now() > end) {
        ::kill(-pid_, SIGKILL);
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
  }
  std::string log() const { return read_file(log_path); }
  std::string log_path;

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

class HostRig {
 public:
  bool open(const std::string& spec, std::string& error) {
    HostOptions opt;
    opt.com1 = spec;
    opt.headless = true;
    host_ = make_linux_host(opt, error);
    if (!host_) return false;
    ctx_ = std::make_unique<Context>(*host_);
    if (!ctx_->allocate_buffers()) return false;
    SessionSettings& s = ctx_->settings;
    s.port_base = kCom1Base;
    s.speed_bps = 115200;
    s.word_length_code = 3;
    s.parity_code = 0;
    s.stop_bits_code = 0;
    s.flow_cts = 0;
    comm_save_vector(*ctx_);
    comm_install_handler(*ctx_);
    comm_setup_line(*ctx_);
    ctx_->serial.rx_raw = 1;
    return true;
  }
  ~HostRig() {
    if (ctx_) {
      comm_restore_vector(*ctx_);
      ctx_->free_buffers();
    }
  }
  Context& ctx() { return *ctx_; }
  LinuxHost& host() { return *host_; }

 private:
  std::unique_ptr<LinuxHost> host_;
  std::unique_ptr<Context> ctx_;
};

}  // namespace orn::test
