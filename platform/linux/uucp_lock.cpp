#include "platform/linux/uucp_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/linux/host_terminal.h"

namespace orn::linuxhost {

namespace {

// The PID in a lock file: ASCII (possibly space-padded) or, from very old
// programs, a binary int.  0 when unreadable.
long read_lock_pid(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[32];
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return 0;
  if (n == 4) {
    int bin;
    std::memcpy(&bin, buf, 4);
    bool ascii = true;
    for (int i = 0; i < 4; ++i)
      if (buf[i] != ' ' && (buf[i] < '0' || buf[i] > '9') && buf[i] != '\n') ascii = false;
    if (!ascii) return bin;
  }
  buf[n] = 0;
  return std::strtol(buf, nullptr, 10);
}

// A PID that does not fit a pid_t would be cut to another number, perhaps
// 0 or -1, for which kill() answers for a group.
bool process_alive(long pid) {
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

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
    long owner = read_lock_pid(path);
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
