// Drives a program inside a private tmux server: start it in an 80x25
// pane, type keys, and read the pane back as text.  Waits poll the pane
// until a condition holds (with a generous limit), never a fixed sleep.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace orn::test {

class Tmux {
 public:
  explicit Tmux(const std::string& command, int cols = 80, int rows = 25) {
    socket_ = "orn-test-" + std::to_string(::getpid()) + "-" + std::to_string(++serial());
    run("new-session -d -s main -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " " +
        quote(command));
    run("set-option -t main remain-on-exit on");
  }
  ~Tmux() { run("kill-server"); }

  // tmux send-keys arguments, e.g. "Enter", "-l text", "M-x".
  void keys(const std::string& args) { run("send-keys -t main " + args); }
  void type(const std::string& text) { run("send-keys -t main -l " + quote(text)); }
  // The window's size, as a user dragging it would change it.
  void resize(int cols, int rows) {
    run("resize-window -t main -x " + std::to_string(cols) + " -y " + std::to_string(rows));
  }

  std::string capture() { return output("capture-pane -p -t main"); }
  // With the colours as escape sequences.
  std::string capture_escapes() { return output("capture-pane -p -e -t main"); }
  // "column,row", 0-based.
  std::string cursor() { return output("display-message -p -t main '#{cursor_x},#{cursor_y}'"); }
  bool dead() { return output("display-message -p -t main '#{pane_dead}'") == "1\n"; }
  // A tmux format of the pane, e.g. "#{alternate_on}", without the newline.
  std::string query(const std::string& format) {
    std::string s = output("display-message -p -t main " + quote(format));
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }

  // Waits until the pane contains `text` and has stopped changing.
  bool wait_for(const std::string& text, int seconds = 30) {
    return wait_until([&](const std::string& s) { return s.find(text) != std::string::npos; },
                      seconds);
  }
  template <typename Pred>
  bool wait_until(Pred pred, int seconds = 30) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::string last;
    int stable = 0;
    while (std::chrono::steady_clock::now() < end) {
      std::string s = capture();
      if (pred(s)) {
        stable = s == last ? stable + 1 : 0;
        if (stable >= 3) return true;
      }
      last = s;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  bool wait_dead(int seconds = 30) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (dead()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  static std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  }

 private:
  static int& serial() {
    static int n = 0;
    return n;
  }
  void run(const std::string& args) {
    std::string cmd = "tmux -L " + socket_ + " " + args + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) {
    }
  }
  std::string output(const std::string& args) {
    std::string cmd = "tmux -L " + socket_ + " " + args + " 2>/dev/null";
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      ::pclose(p);
    }
    return out;
  }
  std::string socket_;
};

}  // namespace orn::test
