#include "platform/linux/group_ends.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/linux/fd_io.h"

namespace orn::linuxhost {

namespace {

// After the SIGKILL the group is looked at this often until it has gone.
constexpr int kRecheckMs = 50;

struct Ending {
  pid_t group;
  pid_t leader;  // -1 once collected
  int64_t due_ms;
  bool killed;
};

std::vector<Ending>& endings() {
  static std::vector<Ending> list;
  return list;
}

// The group id stays taken while any member lives (a zombie leader
// included), so it names no stranger until it is gone.
bool gone(Ending& e) {
  if (e.leader > 0) {
    pid_t r = waitpid(e.leader, nullptr, WNOHANG);
    if (r == e.leader || (r < 0 && errno == ECHILD)) e.leader = -1;
  }
  return e.leader <= 0 && kill(-e.group, 0) != 0;
}

}  // namespace

void end_group(pid_t group, pid_t leader) {
  kill(-group, SIGHUP);
  kill(-group, SIGCONT);
  endings().push_back({group, leader, monotonic_ms() + kGroupGraceMs, false});
}

int group_ends_due_ms() {
  auto& list = endings();
  if (list.empty()) return -1;
  int64_t first = list.front().due_ms;
  for (const Ending& e : list) first = std::min(first, e.due_ms);
  return static_cast<int>(std::max<int64_t>(0, first - monotonic_ms()));
}

void finish_group_ends() {
  auto& list = endings();
  int64_t now = monotonic_ms();
  for (Ending& e : list) {
    if (gone(e) || e.due_ms > now) continue;
    if (!e.killed) kill(-e.group, SIGKILL);
    e.killed = true;
    e.due_ms = now + kRecheckMs;
  }
  std::erase_if(list, [](Ending& e) { return gone(e); });
}

void finish_group_ends_now() {
  // A member stuck in the kernel does not hold the program's end for long.
  int64_t end = monotonic_ms() + kGroupGraceMs + 1000;
  for (int left = group_ends_due_ms(); left >= 0 && monotonic_ms() < end;
       left = group_ends_due_ms()) {
    poll(nullptr, 0, left);
    finish_group_ends();
  }
}

}  // namespace orn::linuxhost
