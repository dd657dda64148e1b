// What the program asks about a host file besides its bytes: its size,
// modification time and mode, as a transfer announces them, and setting
// the modification time a transfer was told.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace orn {

struct FileStatus {
  long size = 0;
  long mtime = 0;     // seconds since 1970
  unsigned mode = 0;  // permission bits
  bool regular = false;
};

// Of what `path` names, links followed; nothing when there is nothing.
std::optional<FileStatus> file_status(const std::string& path);
std::optional<FileStatus> file_status(std::FILE* f);

// True when `path` names a regular file, through links.
bool is_regular_file(const std::string& path);

// True when `path` names a character device (a serial port, a pty end),
// through links.
bool is_char_device(const std::string& path);

// Access time now, modification time `mtime`; a link under the name gets
// the times itself rather than the file it points at.
bool set_file_times(const std::string& path, long mtime);

}  // namespace orn
