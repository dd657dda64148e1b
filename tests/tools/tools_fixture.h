// What the capture, upload and screen image tests share: a temporary
// directory of their own, keys that type a file name, and a look for a
// text anywhere on the pages the program showed, and a disk that fills.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ui/ui_fixture.h"

namespace orn::test {

struct TempDir {
  std::filesystem::path dir;
  explicit TempDir(const std::string& tag) {
    static int serial = 0;
    dir = std::filesystem::temp_directory_path() /
          ("orn_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
    std::filesystem::create_directories(dir);
  }
  ~TempDir() { std::filesystem::remove_all(dir); }
  std::string path(const std::string& name) const { return (dir / name).string(); }
};

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every later write to `f` fails as on a full disk: capture writes only
// regular files, so /dev/full takes the open file's descriptor instead.
inline bool fill_disk_under(std::FILE* f) {
  int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  bool ok = full >= 0 && ::dup2(full, ::fileno(f)) >= 0;
  if (full >= 0) ::close(full);
  return ok;
}

// The keys of a typed name, then Enter.
inline std::vector<KeyCode> name_keys(const std::string& name) {
  std::vector<KeyCode> keys;
  for (char c : name) keys.push_back(static_cast<uint8_t>(c));
  keys.push_back(keys::kEnter);
  return keys;
}

inline bool seen_anywhere(const UiSession& s, const std::string& text) {
  for (const Page& p : s.seen)
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col + static_cast<int>(text.size()) - 1 <= 80; ++col)
        if (UiSession::text(p, row, col, static_cast<int>(text.size())) == text) return true;
  return false;
}

}  // namespace orn::test
