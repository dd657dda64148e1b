// The YMODEM receiver: files one after another, each announced by block 0,
// always with the CRC.  A received name is reduced to its last component
// and the 8.3 form before it is created in the current directory.  A file
// that fails part way is kept as far as it came.  As in the XMODEM
// receiver, a repeated block is acknowledged and not written again, a lone
// EOT is asked again, and a lone CAN followed by other bytes is noise.
#include <cstdio>
#include <string>

#include "core/context.h"
#include "platform/ascii.h"
#include "platform/file_status.h"
#include "platform/host_files.h"
#include "serial/comm.h"
#include "transfer/engines.h"
#include "transfer/panel.h"
#include "transfer/transfer_session.h"
#include "transfer/transfer_state.h"
#include "transfer/xmodem/block_wire.h"
#include "transfer/ymodem/ymodem_header.h"

namespace orn {

namespace {

using namespace ascii;
using namespace xfer;

enum class Step { kGood, kRepeat, kRetry, kCancel };

struct Batch {
  Batch(Context& c, TransferMessage& msg) : ctx(c), m(msg) {}
  Context& ctx;
  TransferMessage& m;
  // Per file.
  std::FILE* file = nullptr;
  std::string path;
  ymodem::Header header;
  long count = 0;
  uint8_t expected = 0;
  long bytes = 0;
  int errors = 0;
  bool have_header = false;
  uint8_t data[1024] = {};

  void message(const char* format, int a = 0, int b = 0) {
    panel_message(ctx, m, count, format, a, b);
    ++errors;
  }
  Step error(const char* format, int a = 0, int b = 0) {
    message(format, a, b);
    return purge_and_reply(ctx, kNak) ? Step::kRetry : Step::kCancel;
  }
  void start_file() {
    header = {};
    path.clear();
    count = bytes = 0;
    expected = 0;
    errors = 0;
    have_header = false;
    m.shown = false;
    comm_send_byte(ctx, kCrcRequest);
    ctx.plat.poll();
  }
  void close_file() {
    if (file) std::fclose(file);
    file = nullptr;
  }
  Step receive_block(size_t size);
  Step check(size_t size);
  int take_header();
  bool take_data(size_t size);
  void finish_file();
};

Step Batch::receive_block(size_t size) {
  int num = wait_byte(ctx, 2);
  if (num == kCancelled) return Step::kCancel;
  if (num == kNoByte) return error("Timeout block %u during blocknum", expected);
  int comp = wait_byte(ctx, 2);
  if (comp == kCancelled) return Step::kCancel;
  if (comp == kNoByte) return error("Timeout block %u during ~blocknum", expected);
  uint8_t previous = static_cast<uint8_t>(expected - 1);
  bool repeat = (count > 0 || have_header) && num == previous && comp == 255 - previous;
  if (!repeat && num != expected) return error("Expected blocknum %u, got %u", expected, num);
  if (comp != 255 - num) return error("Expected ~blocknum %u, got %u", 255 - expected, comp);
  Step s = check(size);
  if (s != Step::kGood) return s;
  return repeat ? Step::kRepeat : Step::kGood;
}

Step Batch::check(size_t size) {
  long got = read_bytes(ctx, data, size, 2);
  if (got < 0) return Step::kCancel;
  if (static_cast<size_t>(got) < size) return error("Timeout data recv, char #%d", got);
  uint8_t trailer[2];
  long hi = read_bytes(ctx, trailer, 1, 2);
  if (hi < 0) return Step::kCancel;
  if (hi == 0) return error("Timeout crc hibyte");
  long lo = read_bytes(ctx, trailer + 1, 1, 2);
  if (lo < 0) return Step::kCancel;
  if (lo == 0) return error("Timeout crc lobyte");
  int want = crc16(data, size), have = trailer[0] << 8 | trailer[1];
  if (want != have) return error("Expected crc %u, got %u", want, have);
  return Step::kGood;
}

// 1: the batch is over; 0: a file failed to open (cancelled); -1: go on.
int Batch::take_header() {
  header = ymodem::parse_header(data, sizeof data);
  if (header.end) {
    comm_send_byte(ctx, kAck);
    ctx.plat.poll();
    return 1;
  }
  std::string name = ymodem::local_name(header.name);
  path = ctx.plat.dos_path(name);
  file = name.empty() ? nullptr : open_for_writing(path);
  if (!file) {
    panel_message_text(ctx, m, count, ("Unable to Open " + header.name).c_str());
    path.clear();
    send_cancel(ctx);
    return 0;
  }
  panel_file_name(ctx, name.c_str());
  panel_counts(ctx, 0, 0);
  panel_clear_message(ctx);
  have_header = true;
  comm_send_byte(ctx, kAck);
  comm_send_byte(ctx, kCrcRequest);
  ctx.plat.poll();
  errors = 0;
  expected = 1;
  return -1;
}

bool Batch::take_data(size_t size) {
  if (std::fwrite(data, 1, size, file) != size || std::ferror(file)) {
    panel_message_text(ctx, m, count, ("Error writing to " + header.name).c_str());
    send_cancel(ctx);
    return false;
  }
  bytes += static_cast<long>(size);
  ++count;
  panel_counts(ctx, count, header.length > 0 && bytes > header.length ? header.length : bytes);
  panel_message_age(ctx, m, count);
  comm_send_byte(ctx, kAck);
  ctx.plat.poll();
  errors = 0;
  ++expected;
  return true;
}

// The announced length cuts off the last block's padding; the announced
// time becomes the file's.
void Batch::finish_file() {
  if (!file) return;
  if (header.length > 0 && header.length < bytes) truncate_file(file, header.length);
  close_file();
  if (header.mtime != 0) set_file_times(path, header.mtime);
}

bool confirmed_cancel(Context& ctx) {
  int b = wait_byte(ctx, 2);
  return b == kCan || b == kNoByte || b == kCancelled;
}

int run(Batch& r) {
  Context& ctx = r.ctx;
  r.start_file();
  bool eot_once = false;
  for (;;) {
    if (ctrl_x_pressed(ctx)) return -1;
    if (r.errors > 10) {
      r.message("Maximum number or errors exceeded!");
      return -1;
    }
    int b = wait_byte(ctx, 10);
    if (b == kCancelled) return -1;
    if (b == kNoByte) {
      r.message("Timeout during SOH");
      if (!purge_and_reply(ctx, kCrcRequest)) return -1;
      continue;
    }
    if (b == kEot && r.file) {
      comm_send_byte(ctx, eot_once ? kAck : kNak);
      ctx.plat.poll();
      if (eot_once) {
        r.finish_file();
        r.start_file();
      }
      eot_once = !eot_once;
      continue;
    }
    eot_once = false;
    if (b == kCan && confirmed_cancel(ctx)) {
      r.message("CAN block %u", r.expected);
      return 0;
    }
    if (b != kSoh && b != kStx) {
      if (r.error("Bad SOH block %u: 0x%X", r.expected, b) == Step::kCancel) return -1;
      continue;
    }
    size_t size = b == kStx ? 1024 : 128;
    Step s = r.receive_block(size);
    if (s == Step::kCancel) return -1;
    if (s == Step::kRetry) continue;
    if (s == Step::kRepeat) {
      comm_send_byte(ctx, kAck);
      if (r.count == 0) comm_send_byte(ctx, kCrcRequest);
      ctx.plat.poll();
      continue;
    }
    if (!r.have_header) {
      int h = r.take_header();
      if (h >= 0) return h;
      continue;
    }
    if (!r.take_data(size)) return 0;
  }
}

}  // namespace

int ymodem_receive(TransferSession& session) {
  Context& ctx = session.ctx;
  Batch r(ctx, ctx.transfer.ymodem);
  int result = run(r);
  // A failed file is kept as far as it came.
  r.close_file();
  if (result < 0) {
    send_cancel(ctx);
    return 0;
  }
  return result;
}

}  // namespace orn
