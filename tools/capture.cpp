// The file is written without stdio buffering, so a failed write is seen
// at once and the file keeps exactly what reached it.  A failure inside
// the tap (which may run in the middle of a sequence or a transfer) only
// closes the file; the notice waits for the main loop.
#include "tools/capture.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "core/context.h"
#include "platform/ascii.h"
#include "platform/file_status.h"
#include "platform/host_files.h"
#include "platform/ticks.h"
#include "platform/time_stamp.h"
#include "serial/comm.h"
#include "serial/serial_state.h"
#include "terminal/terminal.h"
#include "tools/file_name_prompt.h"
#include "tools/tools_state.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "ui/status_line.h"

namespace orn {

namespace {

constexpr int kStatusCol = 50;

void tap(void* arg, const uint8_t* data, size_t n) {
  capture_bytes(*static_cast<Context*>(arg), data, n);
}

void show_status(Context& ctx, const char* text) {
  if (!ctx.settings.status_line_on) return;
  int fg, bg;
  status_colours(ctx, fg, bg);
  set_colour(ctx, fg, bg);
  write_text_at(ctx, 1, kStatusCol, text);
  set_colour(ctx, ctx.settings.fore_colour, ctx.settings.back_colour);
  draw_line_state(ctx);  // the line's field is cut short beside it, or not
}

// Writes what the buffer holds; false when the file took less.
bool write_buffer(ToolsState& t) {
  size_t n = t.capture_count;
  t.capture_count = 0;
  t.held_seen = false;
  return n == 0 || std::fwrite(t.capture_buffer.get(), 1, n, t.capture_file) == n;
}

// After a failed write a file that took nothing is removed: capture made
// it (or emptied it), and an empty file would look like a capture.
void end_capture(Context& ctx, bool failed = false) {
  ToolsState& t = ctx.tools;
  comm_remove_tap(ctx, RxTap{&tap, &ctx});
  std::optional<FileStatus> st;
  if (t.capture_file && failed) st = file_status(t.capture_file);
  if (t.capture_file) std::fclose(t.capture_file);
  if (st && st->size == 0) remove_regular_file(t.capture_path);
  t.capture_file = nullptr;
  t.capture_path.clear();
  t.capture_buffer.reset();
  t.capture_count = 0;
  ctx.capture_on = 0;
}

const char* failure_notice(int error) {
  return error == ENOSPC ? "Disk Full: Capture File Closed!"
                         : "Capture File Write Failed: File Closed!";
}

void write_failed(Context& ctx, int error) {
  end_capture(ctx, true);
  ctx.tools.capture_notice = failure_notice(error);
}

void keep(Context& ctx, const uint8_t* data, size_t n) {
  ToolsState& t = ctx.tools;
  while (n && t.capture_buffer) {
    size_t room = kCaptureBufferSize - t.capture_count;
    size_t take = n < room ? n : room;
    std::copy(data, data + take, t.capture_buffer.get() + t.capture_count);
    t.capture_count += static_cast<uint32_t>(take);
    data += take;
    n -= take;
    if (t.capture_count == kCaptureBufferSize && !write_buffer(t)) write_failed(ctx, errno);
  }
}

void start_capture(Context& ctx) {
  int line, col;
  get_cursor(ctx, line, col);
  cursor_hide(ctx);
  NameWindow window(ctx, {"ORN Text File Capture", 0, 10});
  std::string name;
  if (!window.ask(name)) {
    window.close();
    restore_terminal_cursor(ctx, line, col);
    return;
  }
  pause_quarters(ctx, 1);
  window.clear();
  std::string why;
  if (const char* failure = capture_open(ctx, ctx.plat.dos_path(name).c_str(), &why)) {
    window.note(12, 10, why.substr(0, 48).c_str());
    window.tell(8, 10, failure);
  }
  window.close();
  restore_terminal_cursor(ctx, line, col);
}

void stop_capture(Context& ctx) {
  int line, col;
  get_cursor(ctx, line, col);
  // The host is held while the file is written, so nothing arrives unseen
  // meanwhile; one the ring already holds stays held until the ring lets go.
  comm_hold_host(ctx, kHoldTool);
  ToolsState& t = ctx.tools;
  bool ok = write_buffer(t);
  int error = errno;
  end_capture(ctx, !ok);
  show_status(ctx, "          ");
  restore_terminal_cursor(ctx, line, col);
  comm_release_host(ctx, kHoldTool);
  if (!ok) {
    t.capture_notice = failure_notice(error);
    capture_report_failure(ctx);
  }
}

}  // namespace

const char* capture_open(Context& ctx, const char* path, std::string* why) {
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kCaptureBufferSize]);
  if (!buffer) return "Unable to Allocate Capture Buffer!";
  std::FILE* f = path[0] ? open_for_writing(path, WriteMode::kReplace, why) : nullptr;
  if (!f) return "Unable to Open Capture File!";
  std::setvbuf(f, nullptr, _IONBF, 0);
  ToolsState& t = ctx.tools;
  t.capture_buffer = std::move(buffer);
  t.capture_file = f;
  t.capture_path = path;
  t.capture_count = 0;
  t.capture_line_start = true;
  ctx.capture_on = 1;
  comm_add_tap(ctx, RxTap{&tap, &ctx});
  show_status(ctx, "Capture On");
  return nullptr;
}

void capture_toggle(Context& ctx) {
  if (ctx.capture_on)
    stop_capture(ctx);
  else
    start_capture(ctx);
}

void capture_bytes(Context& ctx, const uint8_t* data, size_t n) {
  ToolsState& t = ctx.tools;
  if (!n) return;
  if (!(ctx.settings.timestamps & kStampLog)) {
    keep(ctx, data, n);
    t.capture_line_start = data[n - 1] == ascii::kLf;
    return;
  }
  // A line's stamp goes in with its first byte, so it tells when the line
  // began to arrive.
  while (n) {
    if (t.capture_line_start) {
      char stamp[kTimeStampLength];
      format_time_stamp(ctx.plat.local_millis(), stamp);
      keep(ctx, reinterpret_cast<const uint8_t*>(stamp), sizeof stamp);
      t.capture_line_start = false;
    }
    const void* lf = std::memchr(data, ascii::kLf, n);
    size_t take = lf ? static_cast<size_t>(static_cast<const uint8_t*>(lf) - data) + 1 : n;
    keep(ctx, data, take);
    t.capture_line_start = lf != nullptr;
    data += take;
    n -= take;
  }
}

void capture_close(Context& ctx) {
  if (!ctx.capture_on) return;
  end_capture(ctx, !write_buffer(ctx.tools));
}

void capture_flush(Context& ctx) {
  if (ctx.tools.capture_buffer && !write_buffer(ctx.tools)) write_failed(ctx, errno);
}

void capture_on_idle(Context& ctx) {
  ToolsState& t = ctx.tools;
  if (!t.capture_buffer || t.capture_count == 0) return;
  uint32_t now = ctx.plat.tick_count();
  if (!t.held_seen) {
    t.held_seen = true;
    t.held_since = now;
  } else if (deadline_passed(now, deadline_after(t.held_since, kCaptureIdleTicks))) {
    capture_flush(ctx);
  }
}

uint32_t capture_idle_deadline(const Context& ctx) {
  const ToolsState& t = ctx.tools;
  if (!t.capture_buffer || t.capture_count == 0 || !t.held_seen) return kForever;
  return deadline_after(t.held_since, kCaptureIdleTicks);
}

void capture_report_failure(Context& ctx) {
  const char* notice = ctx.tools.capture_notice;
  if (!notice) return;
  ctx.tools.capture_notice = nullptr;
  int line, col;
  get_cursor(ctx, line, col);
  show_status(ctx, "          ");
  message_box(ctx, notice);
  restore_terminal_cursor(ctx, line, col);
}

}  // namespace orn
