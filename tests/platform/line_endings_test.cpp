// How the Linux lines end and hold up under peers that misbehave: a
// program that outlives its shell, a peer that stops reading, a half-close.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/linux/lines.h"

namespace orn::linuxhost {
namespace {

namespace fs = std::filesystem;

struct ScratchDir {
  fs::path path;
  ScratchDir() {
    char tmpl[] = "/tmp/orn_lines_XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~ScratchDir() { fs::remove_all(path); }
};

// Gone, or a zombie nobody has collected yet.
bool process_gone(pid_t pid) {
  if (::kill(pid, 0) != 0) return true;
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(f)), {});
  size_t paren = stat.rfind(')');
  return paren == std::string::npos || stat.compare(paren + 2, 1, "Z") == 0;
}

template <typename Pred>
bool within(int seconds, Pred pred) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

TEST(ExecLine, ClosingKillsAProgramThatIgnoresHangupAfterItsShellHasGone) {
  ScratchDir dir;
  std::string pidfile = (dir.path / "pid").string();
  std::string error;
  // The shell starts a program that ignores SIGHUP and leaves at once.
  auto line = open_exec_line("trap '' HUP; sleep 300 & echo $! > " + pidfile + "; exit 0", error);
  ASSERT_TRUE(line) << error;
  pid_t pid = 0;
  ASSERT_TRUE(within(30, [&] {
    std::ifstream f(pidfile);
    return static_cast<bool>(f >> pid) && pid > 0;
  }));
  // DCD drops once the shell is collected; the program still holds the pty.
  ASSERT_TRUE(within(30, [&] { return !line->dcd(); }));
  EXPECT_FALSE(process_gone(pid));
  line.reset();
  EXPECT_TRUE(within(30, [&] { return process_gone(pid); })) << "pid " << pid << " outlived ORN";
  ::kill(pid, SIGKILL);
}

// The locale an exec: line's program is given: C unless the host speaks
// UTF-8, then the user's when it is a UTF-8 one; ORN_LINE_LOCALE wins.
TEST(ExecLine, ItsProgramsLocale) {
  struct {
    const char* what;
    bool utf8;
    const char *line, *all, *ctype, *lang;
    std::string locale;
  } cases[] = {
      {"off: C", false, nullptr, nullptr, nullptr, "en_US.UTF-8", "C"},
      {"off: ORN_LINE_LOCALE", false, "de_DE", nullptr, nullptr, nullptr, "de_DE"},
      {"on: LANG", true, nullptr, nullptr, nullptr, "en_GB.UTF-8", "en_GB.UTF-8"},
      {"on: utf8 spelt short", true, nullptr, nullptr, nullptr, "fr_FR.utf8", "fr_FR.utf8"},
      {"on: LC_ALL before LANG", true, nullptr, "sv_SE.UTF-8", nullptr, "C", "sv_SE.UTF-8"},
      {"on: LC_CTYPE before LANG", true, nullptr, "", "ja_JP.UTF-8", "C", "ja_JP.UTF-8"},
      {"on: a locale that is not UTF-8", true, nullptr, nullptr, nullptr, "de_DE.ISO-8859-1",
       "C.UTF-8"},
      {"on: nothing set", true, nullptr, nullptr, nullptr, nullptr, "C.UTF-8"},
      {"on: ORN_LINE_LOCALE still wins", true, "POSIX", nullptr, nullptr, "en_US.UTF-8", "POSIX"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(line_program_locale(c.utf8, c.line, c.all, c.ctype, c.lang), c.locale) << c.what;
}

TEST(ExecLine, AUtf8HostsProgramRunsInAUtf8Locale) {
  ScratchDir dir;
  for (bool utf8 : {false, true}) {
    std::string file = (dir.path / (utf8 ? "on" : "off")).string();
    std::string error;
    auto line =
        open_exec_line_with("printf %s \"$LC_ALL\" > " + file + ".tmp; mv " + file + ".tmp " + file,
                            LineOptions{utf8}, error);
    ASSERT_TRUE(line) << error;
    std::string locale;
    ASSERT_TRUE(within(30, [&] {
      std::ifstream f(file);
      return static_cast<bool>(std::getline(f, locale));
    }));
    const char* own = std::getenv("ORN_LINE_LOCALE");
    if (own && *own)
      EXPECT_EQ(locale, own);
    else if (utf8)
      EXPECT_NE(locale.find("UTF-8") == std::string::npos ? locale.find("utf8") : 0,
                std::string::npos)
          << locale;
    else
      EXPECT_EQ(locale, "C");
  }
}

// A listening socket on a free port whose one connection is never read.
struct DeafPeer {
  int listener = -1, conn = -1, port = 0;
  DeafPeer() {
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int small = 4096;  // a small window, so the writer's side fills soon
    ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~DeafPeer() {
    if (conn >= 0) ::close(conn);
    ::close(listener);
  }
  void accept() { conn = ::accept(listener, nullptr, nullptr); }
};

// Writes to a line that takes nothing are queued, not waited for; what the
// line has not taken after ten seconds is dropped and counted.  The line
// stays stalled after the drop, takes no answers and drops what comes at
// once, until the peer reads again.
TEST(TcpLine, WritesToAPeerThatNeverReadsAreQueuedThenDroppedAndCounted) {
  DeafPeer peer;
  std::string error;
  auto line = open_tcp_line("127.0.0.1:" + std::to_string(peer.port), error);
  ASSERT_TRUE(line) << error;
  peer.accept();
  WriteQueue* io = line->write_queue();
  ASSERT_NE(io, nullptr);
  int small = 4096;  // no room grown in the kernel meanwhile
  ::setsockopt(io->fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  std::string chunk(4096, 'x');
  // Until the kernel's buffers are full, then some more.
  int writes = 0;
  while (io->pending() < 100000 && writes < 100000) {
    ASSERT_TRUE(line->write_all(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size()));
    ++writes;
  }
  size_t queued = io->pending();
  EXPECT_GE(queued, 100000u) << "every write returned with the rest queued";
  EXPECT_TRUE(within(60, [&] {
    io->flush();
    return io->pending() == 0;
  }));
  long dropped = io->take_dropped();
  EXPECT_GT(dropped, 0);
  EXPECT_LE(dropped, static_cast<long>(queued));
  EXPECT_EQ(io->take_dropped(), 0) << "counted once";

  EXPECT_GE(io->stalled_ms(), kStallShownMs) << "still stalled with nothing queued";
  EXPECT_FALSE(io->takes_answers());
  ASSERT_TRUE(line->write_all(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size()));
  EXPECT_EQ(io->pending(), 0u) << "dropped at once";
  EXPECT_EQ(io->take_dropped(), static_cast<long>(chunk.size()));

  // The peer reads everything: the line takes bytes again.
  ASSERT_TRUE(within(60, [&] {
    char buf[65536];
    while (::recv(peer.conn, buf, sizeof buf, MSG_DONTWAIT) > 0) {
    }
    io->flush();
    return io->stalled_ms() == 0;
  }));
  EXPECT_TRUE(io->takes_answers());
  ASSERT_TRUE(line->write_all(reinterpret_cast<const uint8_t*>("go"), 2));
  io->flush();
  EXPECT_EQ(io->take_dropped(), 0);
}

// A peer that stops sending (SHUT_WR) is read to its last byte, and then
// sees the end of ORN's stream too instead of a socket left open.
TEST(TcpLine, APeersHalfCloseEndsTheLineAndThePeerSeesTheEnd) {
  DeafPeer peer;
  std::string error;
  auto line = open_tcp_line("127.0.0.1:" + std::to_string(peer.port), error);
  ASSERT_TRUE(line) << error;
  peer.accept();
  ASSERT_EQ(::send(peer.conn, "bye", 3, 0), 3);
  ::shutdown(peer.conn, SHUT_WR);
  std::string got;
  ASSERT_TRUE(within(30, [&] {
    uint8_t buf[64];
    long r = line->read_some(buf, sizeof buf);
    if (r > 0) got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(r));
    return r < 0;
  }));
  EXPECT_EQ(got, "bye");
  EXPECT_FALSE(line->dcd());
  char c;
  EXPECT_TRUE(within(30, [&] { return ::recv(peer.conn, &c, 1, MSG_DONTWAIT) == 0; }))
      << "the peer never saw the end of ORN's stream";
}

}  // namespace
}  // namespace orn::linuxhost
