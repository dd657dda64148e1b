// Block 0 of a YMODEM batch: the file's name, length and modification
// time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orn::ymodem {

// Fills `block` (1024 bytes) for the file at `path`, its name in its own
// case, and returns the size it goes out with: 128 when everything fits
// there, else 1024.
size_t build_header(uint8_t* block, const std::string& path, long length, long mtime);

struct Header {
  bool end = false;  // an empty name: the batch is over
  std::string name;  // as sent
  long length = 0;   // 0: not announced
  long mtime = 0;    // 0: not announced
};
Header parse_header(const uint8_t* block, size_t size);

}  // namespace orn::ymodem
