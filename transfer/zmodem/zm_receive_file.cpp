// A received file: its name and options from ZFILE, its bytes as they
// come (DOS text when asked: LF becomes CR LF, CR goes, Ctrl-Z ends the
// text), and its modification time once it is closed.
#include <cstdio>
#include <cstring>

#include "core/context.h"
#include "platform/ascii.h"
#include "platform/file_status.h"
#include "platform/host_files.h"
#include "transfer/panel.h"
#include "transfer/transfer_state.h"
#include "transfer/zmodem/zm_names.h"
#include "transfer/zmodem/zm_receive.h"

namespace orn::zm {

bool open_received_file(Receiver& r) {
  Context& ctx = r.z.ctx;
  r.close_quietly();
  r.binary = !r.text;
  bool append = false;
  if (r.zconv == ZCNL)
    r.binary = false;
  else if (r.zconv == ZCBIN)
    r.binary = true;
  else if ((r.zmanag & ZMMASK) == ZMAPND)
    append = true;

  const char* sent = reinterpret_cast<const char*>(r.buf);
  size_t name_len = strnlen(sent, sizeof r.buf - 1);
  const char* info = sent + name_len + 1;
  bool has_info = name_len + 1 < r.z.rx_count && *info;
  r.name = receive_name(sent, has_info);
  if (r.name.empty()) return false;
  std::string path = ctx.plat.dos_path(r.name);
  if ((r.zmanag & ZMMASK) != ZMCLOB && !append && file_exists(path)) return false;

  r.mtime = 0;
  r.mode = 0;
  if (has_info) {
    long length = 0;
    unsigned long mtime = 0;
    unsigned mode = 0;
    char text[256];
    size_t n = strnlen(info, sizeof r.buf - name_len - 2);
    if (n >= sizeof text) n = sizeof text - 1;
    std::memcpy(text, info, n);
    text[n] = 0;
    std::sscanf(text, "%ld%lo%o", &length, &mtime, &mode);
    r.mtime = static_cast<long>(mtime);
    r.mode = mode;
    // A mode from a Unix-like sender means a file to take as it is,
    // unless the sender asked for text itself.
    if (r.mode > 0x0FFF && r.zconv != ZCNL) r.binary = true;
  }
  r.file = open_for_writing(path, append ? WriteMode::kAppend : WriteMode::kReplace);
  if (!r.file) return false;
  r.pos = 0;
  r.bytes = 0;
  r.z.block = 0;
  r.eof_seen = false;
  panel_file_name(ctx, r.name.c_str());
  panel_counts(ctx, 0, 0);
  panel_clear_message(ctx);
  return true;
}

bool write_subpacket(Receiver& r, size_t behind) {
  if (behind >= r.z.rx_count) return true;
  const uint8_t* data = r.buf + behind;
  size_t n = r.z.rx_count - behind;
  r.pos += static_cast<uint32_t>(n);
  if (r.eof_seen) return true;
  if (r.binary) {
    if (std::fwrite(data, 1, n, r.file) != n) return false;
    r.bytes += static_cast<long>(n);
  } else {
    uint8_t out[2 * sizeof r.buf];
    size_t k = 0;
    for (size_t i = 0; i < n && !r.eof_seen; ++i) {
      uint8_t b = data[i];
      if (b == ascii::kSub) {  // Ctrl-Z ends a text file
        r.eof_seen = true;
      } else if (b == '\n') {
        out[k++] = '\r';
        out[k++] = '\n';
      } else if (b != '\r') {
        out[k++] = b;
      }
    }
    if (std::fwrite(out, 1, k, r.file) != k) return false;
    r.bytes += static_cast<long>(k);
    if (r.eof_seen) return true;
  }
  ++r.z.block;
  panel_counts(r.z.ctx, r.z.block, r.bytes);
  panel_message_age(r.z.ctx, r.z.ctx.transfer.zmodem, r.z.block);
  return true;
}

bool closeit(Receiver& r) {
  if (!r.file) return true;
  int rc = std::fclose(r.file);
  r.file = nullptr;
  if (rc != 0) {
    zm_message(r.z, "file close ERROR");
    return false;
  }
  if (r.mtime) set_file_times(r.z.ctx.plat.dos_path(r.name), r.mtime);
  return true;
}

}  // namespace orn::zm
