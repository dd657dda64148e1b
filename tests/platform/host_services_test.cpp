// Host services without a terminal: UUCP lock files, DOS file names, and
// the line going on while a program runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/linux/linux_host.h"
#include "platform/linux/uucp_lock.h"

namespace orn::linuxhost {
namespace {

struct TempDir {
  std::string path;
  TempDir() {
    char t[] = "/tmp/orn-host-XXXXXX";
    path = mkdtemp(t);
  }
  ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
  void write(const std::string& rel, const std::string& text) {
    std::ofstream(path + "/" + rel) << text;
  }
  std::string read(const std::string& rel) {
    std::ifstream f(path + "/" + rel);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
};

TEST(UucpLock, NamesFollowTheDevicePath) {
  EXPECT_EQ(lock_name("/dev/ttyS0"), "LCK..ttyS0");
  EXPECT_EQ(lock_name("/dev/pts/3"), "LCK..pts_3");
  EXPECT_EQ(lock_name("/tmp/link"), "LCK..link");
}

TEST(UucpLock, HoldsReleasesRefusesLiveAndTakesOverStale) {
  TempDir dir;
  std::string error;
  {
    UucpLock lock;
    ASSERT_TRUE(lock.acquire("/dev/ttyS9", error, dir.path)) << error;
    char expect[16];
    snprintf(expect, sizeof expect, "%10ld\n", static_cast<long>(getpid()));
    EXPECT_EQ(dir.read("LCK..ttyS9"), expect);
    UucpLock again;
    EXPECT_FALSE(again.acquire("/dev/ttyS9", error, dir.path));
  }
  struct stat st;
  EXPECT_NE(stat((dir.path + "/LCK..ttyS9").c_str(), &st), 0);  // removed on release

  // A live process's lock is refused with its PID and name.
  // The pipe closes when the child has exec'd (close-on-exec), so /proc
  // names it "sleep" by the time the read returns.
  int execd[2];
  ASSERT_EQ(pipe2(execd, O_CLOEXEC), 0);
  pid_t child = fork();
  if (child == 0) {
    execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(execd[1]);
  char none;
  EXPECT_EQ(read(execd[0], &none, 1), 0);
  close(execd[0]);
  char pid[16];
  snprintf(pid, sizeof pid, "%10ld\n", static_cast<long>(child));
  dir.write("LCK..ttyS8", pid);
  UucpLock busy;
  EXPECT_FALSE(busy.acquire("/dev/ttyS8", error, dir.path));
  EXPECT_NE(error.find(std::to_string(child)), std::string::npos) << error;
  EXPECT_NE(error.find("sleep"), std::string::npos) << error;
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);

  // Its process gone, the same lock is stale and taken over.
  UucpLock stale;
  EXPECT_TRUE(stale.acquire("/dev/ttyS8", error, dir.path)) << error;
}

// A PID no process can have names nobody: kill() on what a cut-down
// number becomes (0, -1) would answer for a whole process group.
TEST(UucpLock, APidThatNoProcessCanHaveIsStale) {
  const char* pids[] = {"4294967296\n", "99999999999999999999\n", "-1\n",
                        "0\n",          "  -4294967295\n",        "2147483648\n"};
  for (const char* text : pids) {
    TempDir dir;
    dir.write("LCK..ttyS7", text);
    UucpLock lock;
    std::string error;
    EXPECT_TRUE(lock.acquire("/dev/ttyS7", error, dir.path)) << text << error;
  }
}

// Four bytes that are not ASCII digits are an old program's binary PID
// only when they could name a process: "abc\n" read so is a PID no system
// hands out, and is reported and left like any other text.
TEST(UucpLock, FourBytesAreABinaryPidOnlyWhenTheyCouldBeOne) {
  pid_t child = fork();
  if (child == 0) {
    pause();
    _exit(0);
  }
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  auto binary = [](int32_t pid) { return std::string(reinterpret_cast<const char*>(&pid), 4); };
  struct Case {
    const char* what;
    std::string content;
    bool taken;
    std::string said;  // part of the error
  } cases[] = {
      {"a live process", binary(child), false, "in use by process " + std::to_string(child)},
      {"a process that has gone", binary(dead), true, ""},
      {"text", "abc\n", false, "not of the usual form; not taken over"},
      {"minus one", binary(-1), false, "not of the usual form; not taken over"},
      {"past the highest PID", binary(0x7FFFFFFF), false, "not of the usual form; not taken over"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("LCK..ttyS5", c.content);
    UucpLock lock;
    std::string error;
    EXPECT_EQ(lock.acquire("/dev/ttyS5", error, dir.path), c.taken) << error;
    if (!c.taken) {
      EXPECT_NE(error.find(c.said), std::string::npos) << error;
      EXPECT_EQ(dir.read("LCK..ttyS5"), c.content) << "left as it was";
    }
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

// The lock directory is world-writable: what another user plants under a
// device's lock name is reported at once, not waited on (a FIFO would
// hold a blocking open for ever), not taken over and left where it is.
TEST(UucpLock, WhatIsNotALockFileIsReportedAndLeftAlone) {
  struct Case {
    const char* what;
    void (*plant)(const std::string& lock);
    const char* named;
  } cases[] = {
      {"a FIFO", [](const std::string& l) { ASSERT_EQ(mkfifo(l.c_str(), 0600), 0); }, "a FIFO"},
      {"a link to a stale lock",
       [](const std::string& l) {
         std::ofstream(l + ".target") << "         1\n";
         ASSERT_EQ(symlink((l + ".target").c_str(), l.c_str()), 0);
       },
       "a link"},
      {"a directory", [](const std::string& l) { ASSERT_EQ(mkdir(l.c_str(), 0700), 0); },
       "a directory"},
      {"text", [](const std::string& l) { std::ofstream(l) << "locked by me\n"; },
       "not of the usual form"},
      {"an empty file", [](const std::string& l) { std::ofstream{l}; }, "not of the usual form"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string lock = dir.path + "/LCK..ttyS6";
    c.plant(lock);
    struct stat before;
    ASSERT_EQ(lstat(lock.c_str(), &before), 0);
    UucpLock l;
    std::string error;
    EXPECT_FALSE(l.acquire("/dev/ttyS6", error, dir.path));
    EXPECT_NE(error.find(lock + " is " + c.named), std::string::npos) << error;
    EXPECT_NE(error.find("not taken over"), std::string::npos) << error;
    struct stat after;
    ASSERT_EQ(lstat(lock.c_str(), &after), 0) << "left where it is";
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
}

TEST(LinuxHost, DosPathsKeepNamesAsGiven) {
  TempDir dir;
  mkdir((dir.path + "/Configs").c_str(), 0755);
  dir.write("Configs/home.vt", "x");
  HostOptions opt;
  opt.headless = true;
  opt.no_lines = true;
  std::string error;
  auto host = make_linux_host(opt, error);
  ASSERT_TRUE(host) << error;
  const std::string d = dir.path;
  EXPECT_EQ(host->dos_path(d + "\\Configs\\home.vt"), d + "/Configs/home.vt");
  // Another case is another name: a file written under it is a new file,
  // and a reader that wants the old one asks resolve_existing_name.
  EXPECT_EQ(host->dos_path(d + "/Configs/HOME.VT"), d + "/Configs/HOME.VT");
  EXPECT_EQ(host->dos_path(d + "\\NODIR\\x.vt"), d + "/NODIR/x.vt");
}

TEST(LinuxHost, ClockAndEquipment) {
  HostOptions opt;
  opt.headless = true;
  opt.com1 = "exec:sleep 30";
  opt.printer = "|cat >/dev/null";
  std::string error;
  auto host = make_linux_host(opt, error);
  ASSERT_TRUE(host) << error;
  EXPECT_EQ(host->com_count(), 1);
  EXPECT_EQ(host->printer_count(), 1);
  EXPECT_TRUE(host->uart(0)->line().dcd());  // the program runs
  // wait() returns once its deadline has passed, blocking meanwhile.
  uint32_t start = host->tick_count();
  EXPECT_TRUE(host->wait(start + 2));
  EXPECT_GE(static_cast<int32_t>(host->tick_count() - start), 2);

  std::string bad;
  opt.com1 = "/nonexistent/tty";
  EXPECT_FALSE(make_linux_host(opt, bad));
  EXPECT_NE(bad.find("COM1"), std::string::npos) << bad;
  opt.com1 = "tcp:nohost";
  EXPECT_FALSE(make_linux_host(opt, bad));
}

// A configuration's LINE= rewires a port, except one the command line
// fixed; reloading the same configuration keeps the line it is on.
TEST(LinuxHost, SetLineKeepsFixedAndUnchangedLines) {
  HostOptions opt;
  opt.headless = true;
  opt.com1 = "exec:sleep 30";
  std::string error;
  auto host = make_linux_host(opt, error);
  ASSERT_TRUE(host) << error;
  LineEndpoint* first = &host->uart(0)->line();
  EXPECT_TRUE(host->set_line(0, "exec:sleep 30", error));
  EXPECT_EQ(&host->uart(0)->line(), first) << "same spec: the program keeps running";
  EXPECT_TRUE(host->set_line(0, "exec:sleep 31", error)) << error;
  EXPECT_NE(&host->uart(0)->line(), first);
  EXPECT_FALSE(host->set_line(0, "/nonexistent/tty", error));
  EXPECT_NE(error.find("/nonexistent/tty"), std::string::npos) << error;

  opt.fixed[0] = true;
  auto fixed = make_linux_host(opt, error);
  ASSERT_TRUE(fixed) << error;
  LineEndpoint* kept = &fixed->uart(0)->line();
  EXPECT_TRUE(fixed->set_line(0, "exec:sleep 31", error));
  EXPECT_EQ(&fixed->uart(0)->line(), kept) << "the command line wins";
}

// Hangup ends the program's whole process group while ORN runs on: a child
// that ignores SIGHUP is killed once the grace is over, from the poll loop.
TEST(LinuxHost, HangupEndsAProgramsGroupEvenWhatIgnoresHangup) {
  TempDir dir;
  std::string pidfile = dir.path + "/pid";
  HostOptions opt;
  opt.headless = true;
  opt.com1 = "exec:trap '' HUP; sleep 300 & echo $! > " + pidfile + "; wait";
  std::string error;
  auto host = make_linux_host(opt, error);
  ASSERT_TRUE(host) << error;
  host->io_out(0x3FC, 0x0B);  // DTR and RTS up, as the program starts them
  pid_t pid = 0;
  for (int i = 0; i < 300 && pid <= 0; ++i) {
    host->wait(host->tick_count() + 1);
    std::ifstream(pidfile) >> pid;
  }
  ASSERT_GT(pid, 0);
  host->io_out(0x3FC, 0x00);  // DTR drops: the hang-up
  bool gone = false;
  for (int i = 0; i < 600 && !gone; ++i) {
    host->wait(host->tick_count() + 1);
    gone = kill(pid, 0) != 0;
  }
  EXPECT_TRUE(gone) << "pid " << pid << " outlived the hang-up";
  if (!gone) kill(pid, SIGKILL);
}

}  // namespace
}  // namespace orn::linuxhost
