// Small descriptor helpers shared by the lines and the host terminal.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orn::linuxhost {

// Writes all of `buf` to a (possibly non-blocking) descriptor, waiting in
// poll() while it is full.  False when the descriptor is gone, or when it
// stays full for `stall_ms` (the rest is dropped).
bool write_fully(int fd, const uint8_t* buf, size_t n, int stall_ms = 10000);
// Non-blocking read: bytes read, 0 when none are ready, -1 at the end.
long read_ready(int fd, uint8_t* buf, size_t n);
bool set_nonblocking(int fd, bool on);
// Milliseconds on the monotonic clock.
int64_t monotonic_ms();

}  // namespace orn::linuxhost
