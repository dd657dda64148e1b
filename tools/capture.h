// Capture: every byte taken from the receive ring, by whoever takes it,
// copied unchanged into a log file through a buffer that is written when
// it fills, once the bytes in it have waited about a second, and at every
// stop, from the File menu's toggle until the next toggle or the end of
// the program.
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
// Writes what is buffered now (before the user may look at the file).
void capture_flush(Context& ctx);
// The idle path's part: capture_on_idle writes what has been held about
// a second, and capture_idle_deadline is when the idle wait must end for
// that (kForever when nothing is held).
void capture_on_idle(Context& ctx);
uint32_t capture_idle_deadline(const Context& ctx);
// Shows, once, that a failed write closed the capture file.
void capture_report_failure(Context& ctx);

}  // namespace orn
