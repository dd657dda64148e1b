// Files that the program reads and writes by name in directories it does
// not own (the current one, the help directory, wherever a transfer puts
// what it receives): opened only when they are regular files, so a FIFO
// or a device can neither hang nor flood a reader nor swallow a writer,
// and never written through a link planted under the name.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace orn {

// For reading, or null when `path` is not a regular file.  Without
// `follow_links` a symbolic link is refused too.
std::FILE* open_regular_file(const std::string& path, bool follow_links = true);

enum class WriteMode {
  kReplace,  // a file there is emptied first
  kAppend,   // a file there is written at its end
  kNew,      // fails when anything is there
};

// For writing, created when nothing is there, or null when the name holds
// a link, a FIFO, a device or a directory.
std::FILE* open_for_writing(const std::string& path, WriteMode mode = WriteMode::kReplace);

// True when anything is under the name, a link even when it leads nowhere.
bool file_exists(const std::string& path);

// True when nothing is there, or a regular file (not a link).
bool absent_or_regular(const std::string& path);

// Cuts an open file to `length` bytes (flushed first).
bool truncate_file(std::FILE* f, long length);

// Writes `path` whole or not at all: a temporary file in the same directory
// is written, synced and renamed over it, so a link under the name is
// replaced itself instead of the file it points at.  A replaced file keeps
// its mode.
bool replace_file(const std::string& path, const void* data, size_t n);

// Removes `path` only when it is a regular file.
void remove_regular_file(const std::string& path);

}  // namespace orn
