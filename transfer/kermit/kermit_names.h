// File names across the link: the name a sender announces, and the local
// name a receiver gives a file.  A received name never leaves the download
// directory: only its last component is kept, and it is never "." or "..".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace orn::kermit {

// The name sent in the F packet: the path without drive and directories,
// in lower case.
std::string announced_name(const std::string& path);

// The received name's last component, upper case, cut to the 8.3 form.
std::string local_name(const uint8_t* data, size_t n);

// The path to create: `dir` (KERMIT_DIR, may be empty) and `name`; while
// `exists` says a path is taken, the character before the name's first
// '.' (or its last character) becomes '0', '1' ... '9'.  Empty when all
// ten are taken: the file is refused, never overwritten.
std::string unused_path(const std::string& dir, const std::string& name,
                        const std::function<bool(const std::string&)>& exists);

}  // namespace orn::kermit
