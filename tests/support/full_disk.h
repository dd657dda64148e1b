// A directory on a tmpfs of a few pages, filled to the last byte, so any
// write there fails with ENOSPC as on a full disk.  Mounting needs root;
// without it `ok()` is false and the test skips.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

namespace orn::test {

class FullDisk {
 public:
  FullDisk() {
    char t[] = "/tmp/orn-full-XXXXXX";
    dir = ::mkdtemp(t);
    mounted_ = ::mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") == 0;
  }
  ~FullDisk() {
    if (mounted_) ::umount2(dir.c_str(), MNT_DETACH);
    ::rmdir(dir.c_str());
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  bool ok() const { return mounted_; }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  // Takes every free block, so the next write of any size fails.
  void fill() const {
    std::FILE* f = std::fopen(path(".filler").c_str(), "wb");
    if (!f) return;
    std::setvbuf(f, nullptr, _IONBF, 0);
    char block[512] = {};
    while (std::fwrite(block, 1, sizeof block, f) == sizeof block) {
    }
    while (std::fwrite(block, 1, 1, f) == 1) {
    }
    std::fclose(f);
  }

  std::string dir;

 private:
  bool mounted_ = false;
};

}  // namespace orn::test
