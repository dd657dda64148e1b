// A line that plays recorded host output: what it reads comes from a file
// (read a piece at a time, so memory stays flat whatever its size) or from
// bytes in memory; what the program writes to it is dropped.  It ends,
// like a line that is lost, after the last byte.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/line.h"

namespace orn {

class ReplayLine : public LineEndpoint {
 public:
  // Bytes in memory, not copied: they must outlive the line.
  explicit ReplayLine(std::string_view bytes) : bytes_(bytes) {}
  ~ReplayLine() override;
  ReplayLine(const ReplayLine&) = delete;
  ReplayLine& operator=(const ReplayLine&) = delete;

  // A regular file only (a directory or a device is not a recording);
  // null with a one-line `error` otherwise.
  static std::unique_ptr<ReplayLine> open_file(const std::string& path, std::string& error);

  // A file is always ready to read, so the host's poll() sees it at once.
  int fd() const override { return fd_; }
  long read_some(uint8_t* buf, size_t n) override;
  bool write_all(const uint8_t*, size_t) override { return true; }
  // The last byte has been read (or the file could not be read further).
  bool finished() const { return finished_; }

 private:
  ReplayLine() = default;
  int fd_ = -1;
  std::string_view bytes_;
  size_t at_ = 0;
  bool finished_ = false;
};

}  // namespace orn
