// Crash recovery.  A sender that asks to resume (ZCRESUM) may find the
// start of its file here already: the part on disk is kept only when the
// sender's CRC-32 of as many bytes of its file (asked for with ZCRC)
// matches ours, and the receive then starts at its end.  Anything else (a
// longer file, a different start, a sender that gives no CRC) is received
// whole under a new name, so no byte already there is ever lost.
#include <cstdio>
#include <optional>

#include "platform/file_status.h"
#include "platform/host_files.h"
#include "transfer/crc.h"
#include "transfer/transfer_session.h"
#include "transfer/zmodem/zm_receive.h"

namespace orn::zm {

namespace {

// The CRC-32 of the first `n` bytes of the file at `path`, as a sender
// reports it; none when the file gives fewer.
std::optional<uint32_t> file_crc(const std::string& path, long n) {
  std::FILE* f = open_regular_file(path, false);
  if (!f) return std::nullopt;
  uint8_t block[4096];
  uint32_t crc = 0xFFFFFFFFu;
  long left = n;
  while (left > 0) {
    size_t want = left < static_cast<long>(sizeof block) ? static_cast<size_t>(left) : sizeof block;
    size_t got = std::fread(block, 1, want, f);
    if (got == 0) break;
    crc = crc32(block, got, crc);
    left -= static_cast<long>(got);
  }
  std::fclose(f);
  if (left > 0) return std::nullopt;
  return ~crc;
}

// The sender's CRC of its first `n` bytes; none when it does not give it.
std::optional<uint32_t> sender_crc(Receiver& r, long n) {
  Layer& z = r.z;
  for (int tries = 0; tries < 3; ++tries) {
    zshhdr_pos(z, ZCRC, static_cast<uint32_t>(n));
    Header h;
    int c = zgethdr(z, h);
    if (c == ZCRC) return z.rx_position;
    // A sender that offers its file again did not take the request; a
    // request or an answer may arrive broken.
    if (c == ZFILE) zrdata(z, r.buf, 1024);
    if (c != ZFILE && c != ZNAK && c != TIMEOUT && c != ERROR) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

bool resume_or_restart(Receiver& r) {
  r.resuming = false;
  std::optional<FileStatus> st = file_status(r.file);
  long have = st ? static_cast<long>(st->size) : -1;
  if (have == 0) return true;
  bool fits = have > 0 && (r.length < 0 || have <= r.length);
  if (fits) {
    std::optional<uint32_t> theirs = sender_crc(r, have);
    if (theirs && theirs == file_crc(r.path, have)) {
      r.pos = static_cast<uint32_t>(have);
      r.bytes = have;
      r.start = 0;
      zm_message(r.z, "Resuming at %d", static_cast<int>(have));
      return true;
    }
  }
  if (r.z.session.ended()) return false;
  r.close_quietly();
  return open_as(r, WhenTaken::kNewName);
}

}  // namespace orn::zm
