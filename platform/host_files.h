// Files that the program reads and writes by name in directories it does
// not own (the current one, the help directory): opened only when they are
// regular files, so a FIFO or a device can neither hang nor flood a reader,
// and replaced through a temporary file and a rename, so a link planted
// under the name is replaced itself instead of the file it points at.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace orn {

// For reading, or null when `path` is not a regular file.  Without
// `follow_links` a symbolic link is refused too.
std::FILE* open_regular_file(const std::string& path, bool follow_links = true);

// True when nothing is there, or a regular file (not a link).
bool absent_or_regular(const std::string& path);

// Writes `path` whole or not at all: a temporary file in the same directory
// is written, synced and renamed over it.  A replaced file keeps its mode.
bool replace_file(const std::string& path, const void* data, size_t n);

// Removes `path` only when it is a regular file.
void remove_regular_file(const std::string& path);

}  // namespace orn
