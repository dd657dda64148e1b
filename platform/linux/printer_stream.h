// The printer as a file appended to or as a command's standard input
// ("|lp"), written without ever blocking: bytes are queued and drained when
// the descriptor takes them, from the host's poll loop.  A printer that has
// taken nothing for ten seconds while bytes wait is not ready, and closing
// it waits a moment for the queue, never for a command that does not read.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace orn::linuxhost {

class PrinterStream {
 public:
  explicit PrinterStream(std::string spec) : spec_(std::move(spec)) {}
  ~PrinterStream();
  PrinterStream(const PrinterStream&) = delete;
  PrinterStream& operator=(const PrinterStream&) = delete;

  static constexpr int kStallMs = 10000;
  static constexpr int kCloseGraceMs = 400;
  static constexpr int kReapWaitMs = 200;
  // What waits beyond this is dropped: a printer that far behind is stuck.
  static constexpr size_t kQueueCap = 4u << 20;

  void write(const uint8_t* data, size_t n);
  // Writes what the descriptor takes now.
  void drain();
  // The descriptor to poll for POLLOUT, or -1 when nothing waits.
  int pending_fd() const { return fd_ >= 0 && head_ < queue_.size() ? fd_ : -1; }
  bool ready() const;
  // Drains for at most `grace_ms`, then lets go of the file or command.
  void close(int grace_ms);

 private:
  bool open();
  std::string spec_;
  int fd_ = -1;
  pid_t pid_ = -1;  // the command, for "|command"
  bool failed_ = false;
  std::string queue_;
  size_t head_ = 0;
  int64_t progress_ms_ = 0;  // when the printer last took a byte (or the queue began)
};

}  // namespace orn::linuxhost
