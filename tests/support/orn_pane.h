// What every end-to-end test does with ORN in a tmux pane: leave the
// start-up screen with a key, answer a question once (never again on a
// capture that still shows it, where the second key would answer the next
// box), and find ORN's own process to signal it.
//
//   Tmux t(...);  ASSERT_TRUE(leave_startup(t));
//   OrnProcess orn(t);  orn.signal(SIGTERM);
//   ASSERT_TRUE(exit_orn(t));
#pragma once

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/tmux.h"

namespace orn::test {

inline bool shown(const std::string& screen, const std::string& text) {
  return screen.find(text) != std::string::npos;
}

// Polls until the pane shows `text` (stable or not); false at the limit.
inline bool wait_shown(Tmux& t, const std::string& text, int seconds = 30) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (shown(t.capture(), text)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Polls until the pane no longer shows `text` or the program has ended.
inline bool wait_gone(Tmux& t, const std::string& text, int seconds = 30) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (t.dead() || !shown(t.capture(), text)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The start-up screen waits 4.8 s for a key; one key ends it at once.  The
// key is sent only while the screen is shown, so it never reaches the line.
inline bool leave_startup(Tmux& t, int seconds = 30) {
  if (!wait_shown(t, "ORN version", seconds)) return false;
  t.keys("Space");
  return wait_gone(t, "ORN version", seconds);
}

// Waits for `question`, sends `keys` (tmux send-keys arguments) once and
// waits until the question has gone.
inline bool answer_once(Tmux& t, const std::string& question, const std::string& keys,
                        int seconds = 30) {
  if (!wait_shown(t, question, seconds)) return false;
  t.keys(keys);
  return wait_gone(t, question, seconds);
}

// A fresh directory under /tmp, removed with all it holds.
struct ScratchDir {
  std::filesystem::path path;
  ScratchDir() {
    char tmpl[] = "/tmp/orn_e2e_XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~ScratchDir() { std::filesystem::remove_all(path); }
};

struct Answer {
  std::string question;
  std::string keys;  // tmux send-keys arguments
};

// Until the program ends: each time a question of the table is shown, its
// keys go once and the question must go before the pane is read again.
// `asked` gets each question answered, in order.  False if the program had
// not ended by the limit or a question stayed after its answer.
inline bool answer_until_dead(Tmux& t, std::initializer_list<Answer> answers,
                              std::vector<std::string>* asked = nullptr, int seconds = 30) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (t.dead()) return true;
    std::string screen = t.capture();
    for (const Answer& a : answers) {
      if (!shown(screen, a.question)) continue;
      t.keys(a.keys);
      if (asked) asked->push_back(a.question);
      if (!wait_gone(t, a.question, seconds)) return false;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return t.dead();
}

// Exit from the Alt-X menu, saying yes once when a carrier makes it ask.
inline bool exit_orn(Tmux& t) {
  t.keys("M-x");
  if (!wait_shown(t, " Exit ")) return false;
  t.keys("e");
  return answer_until_dead(t, {{"OK to End", "y"}});
}

// ORN's own process in a pane: the pane's process or one below it whose
// program is ORN_BINARY (not the shell, nor a subshell of its command
// line).  It is held by a pidfd, so a signal reaches that process or
// nothing, never one that took its PID after it ended.
class OrnProcess {
 public:
  explicit OrnProcess(Tmux& t, int seconds = 30) {
    pid_t pane = static_cast<pid_t>(std::atol(t.query("#{pane_pid}").c_str()));
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (pane > 0 && fd_ < 0 && std::chrono::steady_clock::now() < end) {
      pid_t pid = find_below(pane);
      if (pid > 0) hold(pid);
      if (fd_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~OrnProcess() {
    if (fd_ >= 0) ::close(fd_);
  }
  OrnProcess(const OrnProcess&) = delete;
  OrnProcess& operator=(const OrnProcess&) = delete;

  bool found() const { return fd_ >= 0; }
  pid_t pid() const { return pid_; }
  // False when it had already ended (or was never found).
  bool signal(int sig) {
    return fd_ >= 0 && ::syscall(SYS_pidfd_send_signal, fd_, sig, nullptr, 0) == 0;
  }
  bool ended(int seconds = 0) {
    if (fd_ < 0) return true;
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, seconds * 1000) == 1;
  }

 private:
  static bool runs_orn(pid_t pid) {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    return !ec && exe == std::filesystem::weakly_canonical(ORN_BINARY, ec);
  }
  static std::vector<pid_t> children(pid_t pid) {
    std::vector<pid_t> out;
    std::error_code ec;
    std::string task = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& t : std::filesystem::directory_iterator(task, ec)) {
      std::ifstream f(t.path() / "children");
      long c;
      while (f >> c) out.push_back(static_cast<pid_t>(c));
    }
    return out;
  }
  static pid_t find_below(pid_t top) {
    std::vector<pid_t> todo{top};
    for (size_t i = 0; i < todo.size() && i < 64; ++i) {
      if (runs_orn(todo[i])) return todo[i];
      for (pid_t c : children(todo[i])) todo.push_back(c);
    }
    return -1;
  }
  // The pidfd is taken first and the program checked after, so what is
  // held is the process that was checked.
  void hold(pid_t pid) {
    int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return;
    if (!runs_orn(pid)) {
      ::close(fd);
      return;
    }
    fd_ = fd;
    pid_ = pid;
  }
  int fd_ = -1;
  pid_t pid_ = -1;
};

}  // namespace orn::test
