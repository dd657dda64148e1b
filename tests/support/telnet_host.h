// A telnet host for the telnet: line's tests: inetutils' telnetd started
// for one connection as inetd starts it (the accepted socket as its
// standard input and output), running a host script in place of a login
// (-E).  The script runs in its directory with the flush shim preloaded
// (tests/support/pty_link.h says why).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/support/loopback_host.h"

namespace orn::test {

class TelnetHost {
 public:
  TelnetHost(const std::string& dir, const std::string& script) : dir_(dir) {
    script_path_ = dir + "/.host.sh";
    std::ofstream(script_path_) << "#!/bin/sh\nexport LD_PRELOAD='" << ORN_FLUSH_SHIM << "'\ncd '"
                                << dir << "' || exit 1\n"
                                << script << "\n";
    ::chmod(script_path_.c_str(), 0755);
  }
  ~TelnetHost() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  TelnetHost(const TelnetHost&) = delete;
  TelnetHost& operator=(const TelnetHost&) = delete;

  int port() const { return listener_.port; }
  std::string spec() const { return "telnet:127.0.0.1:" + std::to_string(port()); }
  // Takes the connection (made, or made within 20 s) and starts telnetd on
  // it.
  bool serve() {
    int fd = listener_.take();
    if (fd < 0) return false;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fd, 0);
      ::dup2(fd, 1);
      int log = ::open((dir_ + "/.telnetd.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (log >= 0) ::dup2(log, 2);
      ::execl("/usr/sbin/telnetd", "telnetd", "-h", "-E", script_path_.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fd);
    return pid_ > 0;
  }

 private:
  std::string dir_, script_path_;
  Listener listener_;
  pid_t pid_ = -1;
};

}  // namespace orn::test
