// The session tools' program-wide records: the capture file, its buffer
// while capture is on, and a failed write waiting to be told.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace orn {

// A flood is written in few large writes; what a slow session logs is
// written once it has waited about a second (kCaptureIdleTicks), so the
// file on disk is never far behind the screen.
constexpr int kCaptureBufferSize = 32 << 10;
constexpr uint32_t kCaptureIdleTicks = 18;

struct ToolsState {
  ToolsState() = default;
  ~ToolsState() {
    if (capture_file) std::fclose(capture_file);
  }
  ToolsState(const ToolsState&) = delete;
  ToolsState& operator=(const ToolsState&) = delete;

  std::unique_ptr<uint8_t[]> capture_buffer;
  uint32_t capture_count = 0;
  // When the idle path first saw bytes held (the byte path reads no clock).
  bool held_seen = false;
  uint32_t held_since = 0;
  // The next byte logged begins a line (a time stamp goes before it when
  // the log is stamped).
  bool capture_line_start = true;
  std::FILE* capture_file = nullptr;
  std::string capture_path;  // the host file, to remove if a failure left it empty
  // A write to the capture file failed (a full disk): the file was closed
  // with what it holds and capture stopped; the main loop shows this.
  const char* capture_notice = nullptr;
};

}  // namespace orn
