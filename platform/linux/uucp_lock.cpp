#include "platform/linux/uucp_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/linux/host_terminal.h"

namespace orn::linuxhost {

namespace {

// What a lock file holds: its owner's PID, as ASCII (possibly space-padded)
// or, from very old programs, a binary int of four bytes that names a
// process or could.  Anything else under the name
// (a FIFO, a link, a file of another form) is `foreign`: reported, never
// waited on nor taken over.
struct LockContent {
  bool gone = false;
  long pid = 0;
  std::string foreign;  // what it is instead, when not a lock
};

bool ascii_pid(const char* buf, ssize_t n, long& pid) {
  ssize_t i = 0;
  while (i < n && buf[i] == ' ') ++i;
  ssize_t digits = i;
  if (i < n && buf[i] == '-') ++i;  // a nonsense PID, still of the form: stale
  while (i < n && buf[i] >= '0' && buf[i] <= '9') ++i;
  if (i == digits || buf[i - 1] == '-' || (i < n && !(buf[i] == '\n' && i + 1 == n))) return false;
  pid = std::strtol(buf + digits, nullptr, 10);
  return true;
}

// A PID that does not fit a pid_t would be cut to another number, perhaps
// 0 or -1, for which kill() answers for a group.
bool process_alive(long pid) {
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// The system's highest PID; when it cannot be read, the most any Linux
// allows.
long pid_max() {
  long max = 4194304;
  if (FILE* f = fopen("/proc/sys/kernel/pid_max", "r")) {
    if (fscanf(f, "%ld", &max) != 1) max = 4194304;
    fclose(f);
  }
  return max;
}

// Four bytes are a binary PID only when they could be one: text such as
// "abc\n" read as a number names a process that cannot exist, and taking
// it for a stale lock would take over another program's file.
bool binary_pid(const char* buf, long& pid) {
  int32_t bin;
  std::memcpy(&bin, buf, 4);
  if (!process_alive(bin) && (bin <= 0 || bin > pid_max())) return false;
  pid = bin;
  return true;
}

LockContent read_lock(const std::string& path) {
  LockContent c;
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    c.gone = errno == ENOENT;
    c.foreign = errno == ELOOP ? "a link" : std::string("unreadable: ") + std::strerror(errno);
    return c;
  }
  struct stat st {};
  char buf[32];
  ssize_t n = -1;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = read(fd, buf, sizeof buf);
  close(fd);
  if (!S_ISREG(st.st_mode)) {
    c.foreign = S_ISFIFO(st.st_mode)  ? "a FIFO"
                : S_ISDIR(st.st_mode) ? "a directory"
                                      : "not a file";
  } else if (n == 4 && !ascii_pid(buf, n, c.pid)) {
    if (!binary_pid(buf, c.pid)) c.foreign = "not of the usual form";
  } else if (n <= 0 || n == sizeof buf || !ascii_pid(buf, n, c.pid)) {
    c.foreign = "not of the usual form";
  }
  return c;
}

long read_lock_pid(const std::string& path) { return read_lock(path).pid; }

std::string process_name(long pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%ld/comm", pid);
  FILE* f = fopen(path, "r");
  if (!f) return "?";
  char name[64] = {};
  if (!fgets(name, sizeof name, f)) name[0] = 0;
  fclose(f);
  name[strcspn(name, "\n")] = 0;
  return name[0] ? name : "?";
}

std::string lock_dir() {
  for (const char* d : {"/run/lock", "/var/lock"})
    if (access(d, W_OK) == 0) return d;
  return "";
}

}  // namespace

std::string lock_name(const std::string& device_path) {
  std::string rel = device_path;
  if (rel.rfind("/dev/", 0) == 0)
    rel = rel.substr(5);
  else
    rel = rel.substr(rel.find_last_of('/') + 1);
  for (char& c : rel)
    if (c == '/') c = '_';
  return "LCK.." + rel;
}

long lock_holder(const std::string& device_path, const std::string& dir) {
  LockContent lock = read_lock(dir + "/" + lock_name(device_path));
  return lock.foreign.empty() && process_alive(lock.pid) ? lock.pid : 0;
}

bool UucpLock::acquire(const std::string& device_path, std::string& error,
                       const std::string& dir_in) {
  std::string dir = dir_in.empty() ? lock_dir() : dir_in;
  if (dir.empty()) return true;
  std::string path = dir + "/" + lock_name(device_path);
  // Written under a private name, then linked into place: the lock appears
  // whole or not at all.
  char tmp[256];
  snprintf(tmp, sizeof tmp, "%s/LTMP.%ld", dir.c_str(), static_cast<long>(getpid()));
  for (int attempt = 0; attempt < 2; ++attempt) {
    unlink(tmp);
    int fd = open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      error = "cannot create a lock file in " + dir + ": " + std::strerror(errno);
      return false;
    }
    char pid[16];
    int len = snprintf(pid, sizeof pid, "%10ld\n", static_cast<long>(getpid()));
    bool wrote = write(fd, pid, len) == len;
    close(fd);
    if (!wrote) {
      unlink(tmp);
      error = "cannot write the lock file " + path;
      return false;
    }
    int r = link(tmp, path.c_str());
    int link_errno = errno;
    unlink(tmp);
    if (r == 0) {
      path_ = path;
      crash_removes(path_, true);
      return true;
    }
    if (link_errno != EEXIST) {
      error = "cannot create the lock file " + path + ": " + std::strerror(link_errno);
      return false;
    }
    LockContent lock = read_lock(path);
    if (lock.gone) continue;  // released meanwhile
    if (!lock.foreign.empty()) {
      error = "the lock file " + path + " is " + lock.foreign + "; not taken over";
      return false;
    }
    long owner = lock.pid;
    if (owner == getpid()) {
      error = device_path + " is already open in this program";
      return false;
    }
    if (process_alive(owner)) {
      error = device_path + " is in use by process " + std::to_string(owner) + " (" +
              process_name(owner) + "), lock file " + path;
      return false;
    }
    unlink(path.c_str());  // stale: its process is gone
  }
  error = "cannot take over the stale lock file " + path;
  return false;
}

void UucpLock::release() {
  if (path_.empty()) return;
  crash_removes(path_, false);
  if (read_lock_pid(path_) == getpid()) unlink(path_.c_str());
  path_.clear();
}

}  // namespace orn::linuxhost
