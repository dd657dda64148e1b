// What both ZMODEM ends need of the line and the files around the frames:
// the line switched to 8N1 and raw reception for the whole call, the
// line's speed in bit/s, and host paths with their modification times.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "serial/line_scope.h"

namespace orn {
struct Context;
}

namespace orn::zm {

class TransferLine {
 public:
  explicit TransferLine(Context& ctx) : format_(ctx), raw_(ctx) {}

 private:
  ScopedLineFormat8N1 format_;
  ScopedRawReceive raw_;
};

long line_speed(const Context& ctx);
// NULs to send before each data header: ZNULLS when it is set, else the
// last value read.
int read_znulls(Context& ctx);

std::string host_path(const Context& ctx, const std::string& name);
// Length and modification time (seconds since 1970) of an open file.
bool file_status(std::FILE* f, long& length, long& mtime);
bool set_file_times(const std::string& path, long mtime);

}  // namespace orn::zm
