// UUCP-style lock files, as the other serial programs of the system keep
// them: /run/lock/LCK..ttyS0 (or /var/lock), holding the owner's PID as ten
// ASCII digits and a newline (or, from old programs, four bytes of binary
// PID that name a process or could).  A lock whose process is gone is stale and
// taken over; a live one is refused, naming its holder.  Anything else
// under the name (a FIFO, a link, text of another form) is reported and
// left there, never waited on: the directory is writable by everyone.
#pragma once

#include <string>

namespace orn::linuxhost {

class UucpLock {
 public:
  UucpLock() = default;
  ~UucpLock() { release(); }
  UucpLock(const UucpLock&) = delete;
  UucpLock& operator=(const UucpLock&) = delete;

  // Locks the device at `device_path`.  True when locked, or when there is
  // no lock directory this process may write (nothing to coordinate with).
  bool acquire(const std::string& device_path, std::string& error, const std::string& dir = "");
  void release();
  const std::string& path() const { return path_; }

 private:
  std::string path_;  // empty: nothing held
};

// The live process that holds the lock of the device at `device_path` in
// the lock directory `dir`; 0 when none does.
long lock_holder(const std::string& device_path, const std::string& dir);

// The lock file name for a device: LCK.. and the path below /dev with '/'
// made '_' (LCK..ttyS0, LCK..pts_3).
std::string lock_name(const std::string& device_path);

}  // namespace orn::linuxhost
