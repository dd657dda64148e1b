// The session tools' program-wide records: the capture file, its 512-byte
// buffer while capture is on, and a failed write waiting to be told.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace orn {

constexpr int kCaptureBufferSize = 512;

struct ToolsState {
  ToolsState() = default;
  ~ToolsState() {
    if (capture_file) std::fclose(capture_file);
  }
  ToolsState(const ToolsState&) = delete;
  ToolsState& operator=(const ToolsState&) = delete;

  std::unique_ptr<uint8_t[]> capture_buffer;
  uint16_t capture_count = 0;
  std::FILE* capture_file = nullptr;
  std::string capture_path;  // the host file, to remove if a failure left it empty
  // A write to the capture file failed (a full disk): the file was closed
  // with what it holds and capture stopped; the main loop shows this.
  const char* capture_notice = nullptr;
};

}  // namespace orn
