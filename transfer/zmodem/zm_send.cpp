// The sender: ZRQINIT, the receiver's ZRINIT, then per file ZFILE and a
// stream of data subpackets from the position the receiver asks for.  The
// stream never waits for the reverse channel: between subpackets it only
// looks at bytes already there, and a header among them (ZRPOS after an
// error) moves the stream back.  A receiver that announces a buffer gets
// a ZCRCW subpacket, and a wait for its ZACK, each time the buffer is full.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "core/context.h"
#include "platform/ascii.h"
#include "platform/file_status.h"
#include "platform/host_files.h"
#include "serial/comm.h"
#include "transfer/crc.h"
#include "transfer/engines.h"
#include "transfer/file_list.h"
#include "transfer/panel.h"
#include "transfer/transfer_session.h"
#include "transfer/transfer_state.h"
#include "transfer/zmodem/line_speed.h"
#include "transfer/zmodem/zm_layer.h"
#include "transfer/zmodem/znulls.h"

namespace orn {

namespace {

using namespace zm;

constexpr int kFileDone = 100;  // a file ended well (not a frame type)

// A path without drive and directories.
std::string base_name(const std::string& path) {
  size_t cut = path.find_last_of(":\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

struct Sender {
  explicit Sender(TransferSession& session) : z(session, Role::kSender) {}
  Layer z;
  int subpacket_len = 128;
  long rx_buflen = 16384;
  bool want_crc32 = true;
  long files_left = 0, bytes_left = 0;

  std::FILE* file = nullptr;
  long length = -1;
  uint32_t pos = 0;
  uint32_t last_rpos = 0;
  int rpos_count = 0;
  uint32_t last_read_start = 0;
  size_t last_read_len = 0;
  bool reuse = false;
  int junk = 0;
  size_t unlooked = 0;  // bytes queued since the last look at the keys and the line
  uint8_t buf[1024];

  ~Sender() { close_file(); }
  void close_file() {
    if (file) std::fclose(file);
    file = nullptr;
  }
};

// The receiver's ZRINIT and what it allows.
int read_receiver_init(Sender& s) {
  Layer& z = s.z;
  for (int n = 0; n < 10; ++n) {
    Header h;
    int c = zgethdr(z, h);
    switch (c) {
      case ZRINIT: {
        uint8_t f = h.b[ZF0];
        z.send_crc32 = s.want_crc32 && (f & CANFC32);
        z.tx.escape_controls = (f & TESCCTL) != 0;
        s.rx_buflen = h.b[ZP0] + 256L * h.b[ZP1];
        s.subpacket_len = z.line_speed > 2400   ? 1024
                          : z.line_speed > 1200 ? 512
                          : z.line_speed > 300  ? 256
                                                : 128;
        if (s.rx_buflen && s.rx_buflen < s.subpacket_len) s.subpacket_len = s.rx_buflen;
        return ZRINIT;
      }
      case ZCHALLENGE:
        zshhdr_pos(z, ZACK, z.rx_position);
        break;
      case ZCOMMAND:
        zshhdr_pos(z, ZRQINIT, 0);
        break;
      case ZRQINIT:
        if (h.b[ZF0] != ZCOMMAND) zshhdr_pos(z, ZNAK, 0);
        break;
      case ZCAN:
      case TIMEOUT:
      case USER_CANCEL:
      case CARRIER_LOST:
        return ERROR;
      default:
        zshhdr_pos(z, ZNAK, 0);
        break;
    }
  }
  return ERROR;
}

// Waits for the receiver to show itself before the first file.
int await_receiver(Sender& s) {
  Layer& z = s.z;
  while (!z.header_seen) {
    int c = zm_read_byte(z, 800);
    if (c == ZPAD) return read_receiver_init(s) == ZRINIT ? 0 : ERROR;
    if (c == ascii::kNak || c == 'C') return 0;
    if (c == 'G') {
      s.subpacket_len = 1024;
      return 0;
    }
    if (c == ascii::kCan) {
      if (zm_read_byte(z, 20) == ascii::kCan) return ERROR;
      continue;
    }
    if (c == TIMEOUT) {
      zm_message(z, "Timeout on pathname");
      return ERROR;
    }
    if (c < 0) return ERROR;
  }
  return 0;
}

// A ZRPOS or ZACK from the receiver and what follows from it.
int get_in_sync(Sender& s, bool any_ack) {
  Layer& z = s.z;
  for (;;) {
    Header h;
    int c = zgethdr(z, h);
    switch (c) {
      case ZRPOS: {
        uint32_t p = z.rx_position;
        if (p == s.last_read_start && s.last_read_len) {
          s.reuse = true;
        } else {
          std::clearerr(s.file);
          std::fseek(s.file, static_cast<long>(p), SEEK_SET);
          s.reuse = false;
          s.last_read_len = 0;
        }
        s.pos = p;
        // Only requests for one place in a row make the subpackets shorter.
        if (p != s.last_rpos)
          s.rpos_count = 0;
        else if (++s.rpos_count > 4 && s.subpacket_len > 32)
          s.subpacket_len /= 2;
        s.last_rpos = p;
        return ZRPOS;
      }
      case ZACK:
        if (any_ack || z.rx_position == s.pos) return ZACK;
        break;
      case ZRINIT:
      case ZSKIP:
        s.close_file();
        return c;
      case ZCAN:
      case ZABORT:
      case ZFIN:
      case TIMEOUT:
      case USER_CANCEL:
      case CARRIER_LOST:
        return ERROR;
      default:
        zsbhdr(z, ZNAK, Header{});
        break;
    }
  }
}

size_t read_subpacket(Sender& s) {
  if (s.reuse) {
    s.reuse = false;
    return s.last_read_len;
  }
  s.last_read_start = s.pos;
  s.last_read_len = std::fread(s.buf, 1, static_cast<size_t>(s.subpacket_len), s.file);
  return s.last_read_len;
}

// After a ZCRCW, or a header met in the stream: where the stream goes on.
// ZRPOS and ZACK go on with a new ZDATA header (0), ZRINIT and ZSKIP end
// the file.
int after_sync(int c) {
  switch (c) {
    case ZACK:
    case ZRPOS:
      return 0;
    case ZRINIT:
      return kFileDone;
    case ZSKIP:
      return ZSKIP;
    default:
      return ERROR;
  }
}

bool is_header_tail(uint8_t b) {
  uint8_t c = b & 0x7F;
  return c == '\r' || c == '\n' || c == ascii::kXon;
}

// Looks at what the receiver sent meanwhile; 1 means go on streaming.
int check_reverse_channel(Sender& s) {
  for (int b; (b = zm_waiting_byte(s.z)) >= 0;) {
    if (b == ascii::kCan || b == ZPAD) {
      int c = get_in_sync(s, true);
      if (c == ZACK) continue;
      zsdata(s.z, s.buf, 0, ZCRCE);
      return after_sync(c);
    }
    zm_read_byte(s.z, 1);
    if ((b & 0x7F) == ascii::kXoff) {
      // Held until the receiver sends again (its XON), ten seconds at most.
      if (zm_peek_byte(s.z, 100) == USER_CANCEL || s.z.session.ended()) return ERROR;
      continue;
    }
    // The CR, LF and XON that end a hex header are not noise.
    if (!is_header_tail(b)) ++s.junk;
  }
  return 1;
}

int send_eof(Sender& s) {
  for (;;) {
    zsbhdr(s.z, ZEOF, store_position(s.pos));
    int c = get_in_sync(s, false);
    if (c == ZACK) continue;
    if (c == ZRPOS) return 0;
    return after_sync(c);
  }
}

// Queued subpackets go out, and the keys and the line are looked at, once
// per kLookEvery bytes and at each subpacket that waits or ends; between,
// the sender waits only when the line falls behind its backlog mark, so it
// writes in large runs and never runs so far ahead that a receiver's
// answer goes unread.  0 to go on, or ERROR.
int keep_up(Sender& s, size_t n, uint8_t end) {
  Layer& z = s.z;
  if (end != ZCRCG || (s.unlooked += n) >= kLookEvery) {
    s.unlooked = 0;
    if (z.session.check() != 0) return ERROR;
  }
  if (comm_line_caught_up(z.ctx)) return 0;
  int r = z.session.wait_caught_up(ticks_from_seconds(static_cast<uint32_t>(z.rx_timeout / 10)));
  if (r == xfer::kTimeout) zm_message(z, "TIMEOUT");
  return r ? ERROR : 0;
}

// The data of the open file from `pos`: kFileDone, ZSKIP or ERROR.
int send_data(Sender& s) {
  Layer& z = s.z;
  s.junk = 0;
  s.rpos_count = 0;
  for (;;) {
    zsbhdr(z, ZDATA, store_position(s.pos));
    long budget = s.rx_buflen;
    int next = 1;
    while (next == 1) {
      size_t n = read_subpacket(s);
      ++z.block;
      uint8_t end;
      budget -= static_cast<long>(n);
      if (n < static_cast<size_t>(s.subpacket_len))
        end = ZCRCE;
      else if (s.junk > 3 || s.pos == s.last_rpos || (s.rx_buflen && budget <= 0))
        end = ZCRCW;
      else
        end = ZCRCG;
      zsdata(z, s.buf, n, end);
      s.pos += static_cast<uint32_t>(n);
      panel_bytes(z.ctx, static_cast<long>(s.pos));
      panel_progress(z.ctx, static_cast<long>(s.pos), s.length);
      panel_message_age(z.ctx, z.ctx.transfer.zmodem, z.block);
      if (keep_up(s, n, end) != 0) return ERROR;
      if (end == ZCRCW) {
        next = after_sync(get_in_sync(s, false));
        if (next != 0) return next;
        next = check_reverse_channel(s);
        if (next != 0 && next != 1) return next;
        break;
      }
      next = check_reverse_channel(s);
      if (next != 1) {
        if (next != 0) return next;
        break;
      }
      if (end == ZCRCE) {
        next = send_eof(s);
        if (next != 0) return next;
        break;
      }
    }
  }
}

// A regular file's mode as Unix-like receivers read it: the type bit, then
// the permissions, which they give the file.
constexpr unsigned kRegularFile = 0100000;

// Name without drive and directories, in its own case; then the length, the
// time, the mode and what is left of the batch.
size_t build_file_info(Sender& s, const std::string& name, const FileStatus& st) {
  size_t n = 0;
  for (char c : name) {
    if (n >= 900) break;
    s.buf[n++] = static_cast<uint8_t>(c);
  }
  s.buf[n++] = 0;
  int w =
      std::snprintf(reinterpret_cast<char*>(s.buf + n), sizeof s.buf - n, "%lu %lo %o 0 %ld %ld",
                    static_cast<unsigned long>(st.size), static_cast<unsigned long>(st.mtime),
                    kRegularFile | (st.mode & 07777), s.files_left, s.bytes_left);
  n += static_cast<size_t>(w > 0 ? w : 0);
  s.buf[n++] = 0;
  if (n >= 126) s.subpacket_len = 1024;
  return n;
}

// The CRC-32 of the file's first `n` bytes (all of them for 0), for a
// receiver that checks the part it has before it resumes.
uint32_t crc_of_start(Sender& s, uint32_t n) {
  long at = std::ftell(s.file);
  std::fseek(s.file, 0, SEEK_SET);
  uint32_t crc = 0xFFFFFFFFu;
  for (uint32_t done = 0; n == 0 || done < n;) {
    size_t want = sizeof s.buf;
    if (n != 0 && n - done < want) want = n - done;
    size_t got = std::fread(s.buf, 1, want, s.file);
    if (got == 0) break;
    crc = crc32(s.buf, got, crc);
    done += static_cast<uint32_t>(got);
  }
  std::clearerr(s.file);
  std::fseek(s.file, at, SEEK_SET);
  return ~crc;
}

int send_file_header(Sender& s, const std::string& path) {
  Layer& z = s.z;
  if (await_receiver(s) == ERROR) return ERROR;
  FileStatus st = file_status(s.file).value_or(FileStatus{.mode = 0644});
  s.length = st.size;
  size_t info = build_file_info(s, base_name(path), st);
  s.bytes_left -= st.size;
  if (--s.files_left <= 0 || s.bytes_left < 0) s.bytes_left = 0;
  uint8_t info_copy[1024];
  std::memcpy(info_copy, s.buf, info);
  // Asked to resume, a receiver that has the file's start takes the rest.
  const Header options = flags_header(z.ctx.settings.zmodem_resume ? ZCRESUM : 0);
  for (;;) {
    zsbhdr(z, ZFILE, options);
    zsdata(z, info_copy, info, ZCRCW);
  again:
    Header h;
    int c = zgethdr(z, h);
    switch (c) {
      case ZRINIT:
        for (;;) {
          int b = zm_read_byte(z, 50);
          if (b == ZPAD) goto again;
          if (b == USER_CANCEL || b == CARRIER_LOST) return ERROR;
          if (b < 0) break;
        }
        continue;
      case ZSKIP:
        s.close_file();
        return ZSKIP;
      case ZCAN:
      case TIMEOUT:
      case ZABORT:
      case ZFIN:
      case USER_CANCEL:
      case CARRIER_LOST:
        return ERROR;
      case ZCRC:
        zshhdr_pos(z, ZCRC, crc_of_start(s, z.rx_position));
        goto again;
      case ZRPOS:
        s.pos = z.rx_position;
        s.last_rpos = s.pos - 1;
        std::fseek(s.file, static_cast<long>(s.pos), SEEK_SET);
        s.reuse = false;
        s.last_read_len = 0;
        return send_data(s);
      default:
        continue;
    }
  }
}

void end_exchange(Sender& s) {
  for (int tries = 0; tries < 20; ++tries) {
    zshhdr_pos(s.z, ZFIN, 0);
    Header h;
    int c = zgethdr(s.z, h);
    if (c == ZFIN) {
      comm_send_byte(s.z.ctx, 'O');
      comm_send_byte(s.z.ctx, 'O');
      return;
    }
    if (c == ZCAN || c == TIMEOUT || c == USER_CANCEL || c == CARRIER_LOST) return;
  }
}

// Asks the receiver to run `command`; 0 when it acknowledged.
int send_command(Sender& s, const char* command) {
  Layer& z = s.z;
  z.rx_timeout = 100;
  int errors = 0, others = 0;
  for (;;) {
    zsbhdr(z, ZCOMMAND, Header{});
    zsdata(z, reinterpret_cast<const uint8_t*>(command), std::strlen(command) + 1, ZCRCW);
    for (;;) {
      Header h;
      int c = zgethdr(z, h);
      if (c == ZRINIT) continue;
      if (c == ZCOMPL) {
        end_exchange(s);
        return 0;
      }
      if (c == ERROR || c == TIMEOUT) {
        if (++errors > 11) return ERROR;
      } else if (c == ZCAN || c == ZABORT || c == ZFIN || c == ZSKIP || c == ZRPOS ||
                 c == USER_CANCEL || c == CARRIER_LOST || ++others >= 20) {
        return ERROR;
      }
      break;
    }
  }
}

int send_files(Sender& s, const char* pattern) {
  Context& ctx = s.z.ctx;
  FileList list;
  int opened = 0;
  for (bool more = file_list_first(ctx, list, pattern); more; more = file_list_next(ctx, list)) {
    s.close_file();
    std::string why;
    s.file = open_regular_file(ctx.plat.dos_path(list.path), true, &why);
    if (!s.file) {
      s.z.session.failed(unable_to_open(base_name(list.path), why));
      continue;
    }
    ++opened;
    s.pos = s.last_rpos = 0;
    s.rpos_count = 0;
    s.last_read_start = 0;
    s.last_read_len = 0;
    s.reuse = false;
    s.z.block = 0;
    panel_file_name(ctx, list.path.c_str());
    int c = send_file_header(s, list.path);
    s.close_file();
    if (c == ERROR) return ERROR;
    if (c == ZSKIP) {
      zm_message(s.z, "File skipped!");
      s.z.session.skipped(base_name(list.path) + " skipped");
    } else {
      s.z.session.stored();
      zm_clear_message(s.z);
    }
  }
  if (opened) {
    if (s.z.header_seen) end_exchange(s);
    return 0;
  }
  zm_message(s.z, "Unable to open any requested files!");
  if (await_receiver(s) == ERROR) return ERROR;
  if (s.z.header_seen)
    send_command(s, "echo \"sz: Can't open any requested files\"");
  else
    send_cancel(s.z);
  return 0;
}

bool count_files(Sender& s, FileList& list, const char* pattern) {
  Context& ctx = s.z.ctx;
  bool any = false;
  for (bool more = file_list_first(ctx, list, pattern); more; more = file_list_next(ctx, list)) {
    any = true;
    if (std::FILE* f = open_regular_file(ctx.plat.dos_path(list.path))) {
      if (std::optional<FileStatus> st = file_status(f)) {
        ++s.files_left;
        s.bytes_left += st->size;
      }
      std::fclose(f);
    }
  }
  return any;
}

}  // namespace

TransferResult zmodem_send(TransferSession& session, const char* pattern) {
  Context& ctx = session.ctx;
  Sender s(session);
  s.z.rx_timeout = 600;
  s.z.line_speed = line_speed(ctx);
  s.z.znulls = read_znulls(ctx);
  ctx.transfer.zmodem.shown = false;
  FileList list;
  if (!count_files(s, list, pattern)) {
    std::string why = nothing_to_send(list, pattern);
    session.failed(why);
    zm_stop_peer(s.z);
    panel_message_text(ctx, ctx.transfer.zmodem, 0, why.c_str());
    return TransferResult::kFailed;
  }
  zshhdr_pos(s.z, ZRQINIT, 0);
  const bool failed = send_files(s, pattern) == ERROR;
  zm_finish(s.z, failed);
  return completed_if(!failed);
}

void zmodem_refuse(TransferSession& session, const std::string&) {
  Sender s(session);
  zm::zm_stop_peer(s.z);
}

}  // namespace orn
