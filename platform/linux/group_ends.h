// Process groups that were hung up and are being seen off: SIGHUP now,
// SIGKILL once a short grace is over, for members that ignore the hang-up.
// The host's poll loop finishes them, so a hang-up never blocks the program.
// The list is process-wide, as process groups are.
#pragma once

#include <sys/types.h>

namespace orn::linuxhost {

constexpr int kGroupGraceMs = 500;

// Sends the group SIGHUP (and SIGCONT, so a stopped member sees it) and
// takes over `leader`, the child that leads it, to be collected.
void end_group(pid_t group, pid_t leader);
// Milliseconds until the next group is due to be looked at; -1 for none.
int group_ends_due_ms();
// Kills the groups whose grace is over and forgets those that are gone.
void finish_group_ends();
// Before the program ends: waits out the grace, then kills what is left.
void finish_group_ends_now();

}  // namespace orn::linuxhost
