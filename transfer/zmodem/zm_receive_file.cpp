// A received file: its name and options from ZFILE, its bytes as they
// come (text when asked: CR LF becomes the LF Linux ends lines with, a
// bare CR stays, Ctrl-Z ends the text), and its modification time once it
// is closed.
#include <cstdio>
#include <cstring>

#include "core/context.h"
#include "platform/ascii.h"
#include "platform/file_status.h"
#include "transfer/panel.h"
#include "transfer/received_file.h"
#include "transfer/transfer_session.h"
#include "transfer/transfer_state.h"
#include "transfer/zmodem/zm_receive.h"

namespace orn::zm {

namespace {

// What the sender's management option asks when the name is taken.
WhenTaken when_taken(uint8_t zmanag) {
  switch (zmanag & ZMMASK) {
    case ZMCLOB:
      return WhenTaken::kReplace;
    case ZMAPND:
      return WhenTaken::kAppend;
    default:
      return WhenTaken::kNewName;
  }
}

// Length, modification time and mode after the name, each optional.
void read_file_info(Receiver& r, const char* info, size_t room) {
  long length = -1;
  unsigned long mtime = 0;
  unsigned mode = 0;
  char text[256];
  size_t n = strnlen(info, room);
  if (n >= sizeof text) n = sizeof text - 1;
  std::memcpy(text, info, n);
  text[n] = 0;
  std::sscanf(text, "%ld%lo%o", &length, &mtime, &mode);
  r.length = length;
  r.mtime = static_cast<long>(mtime);
  r.mode = mode;
  // A mode from a Unix-like sender means a file to take as it is,
  // unless the sender asked for text itself.
  if (r.mode > 0x0FFF && r.zconv != ZCNL) r.binary = true;
}

}  // namespace

bool open_received_file(Receiver& r) {
  r.close_quietly();
  r.binary = !r.text;
  if (r.zconv == ZCNL)
    r.binary = false;
  else if (r.zconv == ZCBIN)
    r.binary = true;

  const char* sent = reinterpret_cast<const char*>(r.buf);
  size_t name_len = strnlen(sent, sizeof r.buf - 1);
  const char* info = sent + name_len + 1;
  r.length = -1;
  r.mtime = 0;
  r.mode = 0;
  if (name_len + 1 < r.z.rx_count && *info) read_file_info(r, info, sizeof r.buf - name_len - 2);

  r.sent.assign(sent, name_len);
  // A resume is only of a file taken as it is.
  if (r.zconv == ZCRESUM) r.binary = true;
  WhenTaken asked = r.zconv == ZCRESUM ? WhenTaken::kResume : when_taken(r.zmanag);
  return open_as(r, asked);
}

bool open_as(Receiver& r, WhenTaken asked) {
  Context& ctx = r.z.ctx;
  ReceivedFile f = open_received(r.z.session, "", r.sent, asked);
  if (!f.file) {
    // A name that gives nothing to store is the sender's loss; a file
    // that cannot be made is ours.
    if (f.name.empty())
      r.z.session.skipped(f.error);
    else
      r.z.session.failed(f.error);
    panel_message_text(ctx, ctx.transfer.zmodem, r.z.block, f.error.c_str());
    return false;
  }
  r.file = f.file;
  r.name = f.name;
  r.path = f.path;
  r.renamed = f.renamed;
  r.resuming = asked == WhenTaken::kResume && f.appended;
  r.pos = 0;
  r.bytes = 0;
  std::optional<FileStatus> held = f.appended ? file_status(f.file) : std::nullopt;
  r.start = held ? held->size : 0;
  r.z.block = 0;
  r.eof_seen = false;
  r.cr_held = false;
  panel_file_name(ctx, r.name.c_str());
  panel_counts(ctx, 0, 0);
  panel_progress(ctx, 0, r.length);
  if (f.renamed)
    panel_message_text(ctx, ctx.transfer.zmodem, 0, r.z.session.note().c_str());
  else
    zm_clear_message(r.z);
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
    uint8_t out[sizeof r.buf + 1];
    size_t k = 0;
    for (size_t i = 0; i < n && !r.eof_seen; ++i) {
      uint8_t b = data[i];
      // A CR is held until the next byte shows whether it ends a line.
      if (r.cr_held && b != '\n') out[k++] = '\r';
      r.cr_held = b == '\r';
      if (b == ascii::kSub)  // Ctrl-Z ends a text file
        r.eof_seen = true;
      else if (b != '\r')
        out[k++] = b;
    }
    if (std::fwrite(out, 1, k, r.file) != k) return false;
    r.bytes += static_cast<long>(k);
    if (r.eof_seen) return true;
  }
  ++r.z.block;
  panel_counts(r.z.ctx, r.z.block, r.bytes);
  panel_progress(r.z.ctx, static_cast<long>(r.pos), r.length);
  panel_message_age(r.z.ctx, r.z.ctx.transfer.zmodem, r.z.block);
  return true;
}

bool closeit(Receiver& r, bool whole) {
  if (!r.file) return true;
  if (r.cr_held && !r.eof_seen && std::fputc('\r', r.file) != EOF) ++r.bytes;
  r.cr_held = false;
  std::string why;
  std::FILE* f = r.file;
  r.file = nullptr;
  if (!close_received(f, r.path, r.name, why, r.start + r.bytes)) {
    panel_message_text(r.z.ctx, r.z.ctx.transfer.zmodem, r.z.block, why.c_str());
    r.z.session.failed(why);
    return false;
  }
  if (r.mtime) set_file_times(r.path, r.mtime);
  if (!whole) {
    r.z.session.skipped(r.name + " skipped by the sender");
    return true;
  }
  r.z.session.stored();
  // Errors the file recovered from are over; a rename stays to be read.
  if (r.renamed)
    panel_message_text(r.z.ctx, r.z.ctx.transfer.zmodem, r.z.block, ("Saved as " + r.name).c_str());
  else
    zm_clear_message(r.z);
  return true;
}

}  // namespace orn::zm
