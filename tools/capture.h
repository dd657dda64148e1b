// Capture: every byte taken from the receive ring, by whoever takes it,
// copied unchanged into a log file through a 512-byte buffer, from the
// File menu's toggle until the next toggle or the end of the program.
// With timestamps=log (or both) each line begins with the time its first
// byte came, "[HH:MM:SS.mmm] "; without it the log is the raw bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orn {

struct Context;

// Starts capture (asking for the file name) when it is off, stops it when
// it is on.
void capture_toggle(Context& ctx);
// Starts capture into the host file `path` (emptied or created); on
// failure returns the message to show (and `why` the reason) and capture
// stays off.
const char* capture_open(Context& ctx, const char* path, std::string* why = nullptr);
// Appends received bytes (after a line's time stamp when the log is
// stamped); a full buffer goes out in one write.  Nothing happens without
// a buffer.
void capture_bytes(Context& ctx, const uint8_t* data, size_t n);
// At program exit: writes what is buffered and closes the file.
void capture_close(Context& ctx);
// Shows, once, that a failed write closed the capture file.
void capture_report_failure(Context& ctx);

}  // namespace orn
