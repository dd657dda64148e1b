// The whole way from a named configuration to a host's prompt: ORN on the
// modem: line dials the configuration's number, the modem's directory
// leads it to a small login host on loopback TCP, and the login script
// answers the host's login and password prompts.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/orn_pane.h"

namespace orn {
namespace {

namespace fs = std::filesystem;

// Asks for a name and a password, then gives a prompt and echoes.
class LoginHost {
 public:
  LoginHost() {
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listen_fd_, 1);
    socklen_t len = sizeof a;
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoginHost() {
    stop_ = true;
    thread_.join();
    close(listen_fd_);
  }
  int port = 0;
  std::string name, password;  // as typed, set once the prompt was given
  std::atomic<bool> logged_in{false};

 private:
  bool readable(int fd) {
    while (!stop_) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 100) == 1) return true;
    }
    return false;
  }
  void say(int fd, const std::string& s) { (void)!write(fd, s.data(), s.size()); }
  bool read_line(int fd, std::string& out) {
    char c;
    while (readable(fd) && read(fd, &c, 1) == 1) {
      if (c == '\r') return true;
      out += c;
    }
    return false;
  }
  void serve() {
    if (!readable(listen_fd_)) return;
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    say(fd, "\r\nLoopback test host\r\n\r\nlogin: ");
    std::string n, p;
    if (read_line(fd, n)) {
      say(fd, n + "\r\nPassword: ");
      if (read_line(fd, p)) {
        name = n;
        password = p;
        logged_in = true;
        say(fd, "\r\nLast login: never\r\n" + n + "@testhost:~$ ");
        char c;
        while (readable(fd) && read(fd, &c, 1) == 1) say(fd, std::string(1, c));
      }
    }
    close(fd);
  }
  int listen_fd_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

TEST(E2eModem, DialsRunsTheLoginScriptAndReachesThePrompt) {
  ASSERT_EQ(std::system("command -v tmux >/dev/null 2>&1"), 0) << "tmux is needed";
  char tmpl[] = "/tmp/orn_e2e_modem_XXXXXX";
  fs::path dir = ::mkdtemp(tmpl);
  LoginHost host;
  std::ofstream(dir / "phones") << "# number  address\n555-0100  127.0.0.1:" << host.port << "\n";
  std::ofstream(dir / "HOST.VT") << "name=Test host\nphone=555-0100:Loopback host\n"
                                    "dialwait=30\nlogin=LOGIN.SCR\nbaud=2400\n";
  std::ofstream(dir / "LOGIN.SCR") << "/* log in to the loopback host\n"
                                      "wait 20 \"login:\"\n"
                                      "type \"guest^M\"\n"
                                      "wait 20 \"Password:\"\n"
                                      "type \"secret^M\"\n";
  std::string q = test::Tmux::quote(dir.string());
  test::Tmux t("cd " + q + " && export ORN_MODEM_DIRECTORY=" + q + "/phones && exec " + ORN_BINARY +
               " --com1 modem: HOST");
  ASSERT_TRUE(test::leave_startup(t)) << t.capture();
  EXPECT_TRUE(t.wait_until([](const std::string& s) {
    return s.find("Host: Loopback host") != std::string::npos ||
           s.find("@testhost:~$") != std::string::npos;
  })) << t.capture();
  ASSERT_TRUE(t.wait_for("guest@testhost:~$", 60)) << t.capture();
  EXPECT_EQ(host.name, "guest");
  EXPECT_EQ(host.password, "secret");
  std::string screen = t.capture();
  EXPECT_EQ(screen.find("ORN Dialer"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Loopback test host"), std::string::npos) << screen;

  // The session goes on at the prompt.
  t.type("echoed");
  ASSERT_TRUE(t.wait_for("~$ echoed")) << t.capture();

  // The call has a carrier: Exit asks first.
  t.keys("M-x");
  t.keys("e");
  ASSERT_TRUE(test::answer_once(t, "OK to End", "y")) << t.capture();
  EXPECT_TRUE(t.wait_dead()) << t.capture();
  fs::remove_all(dir);
}

std::string file_text(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The README's example as a new user types it: the configuration dials
// at start, its script logs in, Suspend keeps the screen and Exit removes
// it, and the script file is the same bytes after both.
TEST(E2eModem, TheReadmeExampleDialsLogsInAndKeepsItsScript) {
  ASSERT_EQ(std::system("command -v tmux >/dev/null 2>&1"), 0) << "tmux is needed";
  char tmpl[] = "/tmp/orn_e2e_readme_XXXXXX";
  fs::path dir = ::mkdtemp(tmpl);
  LoginHost host;
  std::ofstream(dir / "phones") << "# number    where it leads\n555-0100    127.0.0.1:" << host.port
                                << "\n";
  std::ofstream(dir / "CAMPUS.VT") << "name=Campus host\nphone=555-0100:Campus host\n"
                                      "login=CAMPUS.LGN\n";
  const std::string script =
      "wait 20 \"login:\"\ntype \"me^M\"\nwait 20 \"Password:\"\nkeyboard \"Password:\"\ntype "
      "\"^M\"\n";
  std::ofstream(dir / "CAMPUS.LGN") << script;
  std::string q = test::Tmux::quote(dir.string());
  std::string start = "cd " + q + " && export ORN_MODEM_DIRECTORY=" + q + "/phones && exec " +
                      ORN_BINARY + " --com1 modem: CAMPUS";
  {
    test::Tmux t(start);
    ASSERT_TRUE(test::leave_startup(t)) << t.capture();
    ASSERT_TRUE(t.wait_for("Password:", 60)) << t.capture();
    t.type("secret");
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("me@testhost:~$", 30)) << t.capture();
    EXPECT_EQ(host.password, "secret");
    t.keys("M-x");
    t.keys("s");
    ASSERT_TRUE(t.wait_dead()) << t.capture();
  }
  EXPECT_EQ(fs::file_size(dir / "CAMPUS.SCR"), 3846u);
  EXPECT_EQ(file_text(dir / "CAMPUS.LGN"), script) << "Suspend leaves the script";
  {
    test::Tmux t(start);
    ASSERT_TRUE(test::leave_startup(t)) << t.capture();
    ASSERT_TRUE(t.wait_for("me@testhost:~$", 30)) << t.capture();
    EXPECT_EQ(t.capture().find("ORN Dialer"), std::string::npos)
        << "a restored start does not dial";
    ASSERT_TRUE(test::exit_orn(t)) << t.capture();
  }
  EXPECT_FALSE(fs::exists(dir / "CAMPUS.SCR")) << "Exit removes the screen file";
  EXPECT_EQ(file_text(dir / "CAMPUS.LGN"), script) << "Exit leaves the script";
  fs::remove_all(dir);
}

// The script under the session screen's name, as the README once had it:
// ORN says so, neither paints it nor runs it, and Suspend and Exit leave
// it as it was.
TEST(E2eModem, AScriptUnderTheSessionScreensNameIsLeftAlone) {
  ASSERT_EQ(std::system("command -v tmux >/dev/null 2>&1"), 0) << "tmux is needed";
  char tmpl[] = "/tmp/orn_e2e_scrname_XXXXXX";
  fs::path dir = ::mkdtemp(tmpl);
  std::ofstream(dir / "CAMPUS.VT") << "name=Campus host\nlogin=CAMPUS.SCR\n";
  const std::string script = "wait 20 \"login:\"\ntype \"me^M\"\n";
  std::ofstream(dir / "CAMPUS.SCR") << script;
  std::string start = "cd " + test::Tmux::quote(dir.string()) + " && exec " + ORN_BINARY +
                      " --com1 exec:cat CAMPUS";
  for (const char* how : {"s", "e"}) {  // Suspend, then Exit
    SCOPED_TRACE(how);
    test::Tmux t(start);
    ASSERT_TRUE(test::leave_startup(t)) << t.capture();
    ASSERT_TRUE(t.wait_for("LOGIN=CAMPUS.SCR is the session screen's name: not used"))
        << t.capture();
    t.keys("Space");
    ASSERT_TRUE(t.wait_for("CAMPUS.SCR: not a session screen; left alone")) << t.capture();
    t.keys("Space");
    ASSERT_TRUE(t.wait_until([](const std::string& s) {
      return s.find("left alone") == std::string::npos;
    })) << t.capture();
    EXPECT_EQ(t.capture().find("wait 20"), std::string::npos) << "not painted";
    t.keys("M-x");
    t.keys(how);
    const std::string box = "CAMPUS.SCR: not a session screen; left alone";
    std::vector<std::string> asked;
    ASSERT_TRUE(test::answer_until_dead(
        t, {{"Go On (Y/N)", "y"}, {"OK to End", "y"}, {box, "Space"}}, &asked))
        << t.capture();
    bool refused = std::find(asked.begin(), asked.end(), box) != asked.end();
    EXPECT_EQ(refused, how[0] == 's') << "Suspend says so; Exit leaves it quietly";
    EXPECT_EQ(file_text(dir / "CAMPUS.SCR"), script);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace orn
