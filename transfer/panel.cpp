// The panel's fields, written at their fixed places in the transfer
// window.  While a login script runs there is no window: every write is
// skipped.
#include "transfer/panel.h"

#include <cstdio>
#include <string>

#include "core/context.h"
#include "transfer/transfer_state.h"
#include "ui/screen.h"

namespace orn {

namespace {

constexpr int kRight = 59;  // the window's last inner column
constexpr int kNameRow = 10, kNameCol = 22;
constexpr int kCountRow = 14, kBlocksCol = 22, kBytesCol = 46;
constexpr int kMessageRow = 18, kMessageCol = 22;
constexpr int kProgressRow = 16, kProgressCol = 10;
// The progress line is drawn at most every five ticks: under four times a
// second, so a fast line spends its time moving bytes, not drawing.
constexpr uint32_t kProgressTicks = 5;

void field(Context& ctx, int row, int col, const char* text) {
  char line[40];
  std::snprintf(line, sizeof line, "%-32.32s", text);
  write_text_at(ctx, row, col, line);
}

// Bytes a second as the panel shows them: "950 B/s", "12.3 KB/s", "1.2 MB/s".
std::string rate_text(long rate) {
  char t[24];
  if (rate < 10000)
    std::snprintf(t, sizeof t, "%ld B/s", rate);
  else if (rate < 1024L * 1024)
    std::snprintf(t, sizeof t, "%.1f KB/s", static_cast<double>(rate) / 1024);
  else
    std::snprintf(t, sizeof t, "%.1f MB/s", static_cast<double>(rate) / (1024 * 1024));
  return t;
}

std::string time_text(long seconds) {
  char t[24];
  if (seconds >= 3600)
    std::snprintf(t, sizeof t, "%ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  else
    std::snprintf(t, sizeof t, "%ld:%02ld", seconds / 60, seconds % 60);
  return t;
}

// "Progress:  42%   12.3 KB/s   0:35 left": the percentage and the time
// left only with a total, the rate and the time left only once time has
// passed.
std::string progress_text(long done, long total, long moved, uint32_t ticks) {
  std::string line = "Progress:";
  char pct[16];
  if (total >= 0) {
    long p = total == 0 || done >= total ? 100 : static_cast<long>(done * 100LL / total);
    std::snprintf(pct, sizeof pct, "%4ld%%", p);
    line += pct;
  }
  if (ticks == 0 || moved <= 0) return line;
  long rate = static_cast<long>(moved * 182LL / (static_cast<long long>(ticks) * 10));
  line += "   " + rate_text(rate);
  if (total >= 0 && rate > 0) {
    long left = total > done ? total - done : 0;
    line += "   " + time_text((left + rate - 1) / rate) + " left";
  }
  return line;
}

void progress_line(Context& ctx, const std::string& text) {
  char line[kRight - kProgressCol + 1];
  std::snprintf(line, sizeof line, "%-*.*s", kRight - kProgressCol, kRight - kProgressCol,
                text.c_str());
  write_text_at(ctx, kProgressRow, kProgressCol, line);
}

}  // namespace

void panel_file_name(Context& ctx, const char* name) {
  if (ctx.transfer.panel_quiet) return;
  field(ctx, kNameRow, kNameCol, name);
  // A new file: its rate is counted afresh.
  ctx.transfer.progress.running = false;
}

void panel_counts(Context& ctx, long blocks, long bytes) {
  if (ctx.transfer.panel_quiet) return;
  char text[24];
  std::snprintf(text, sizeof text, "%6ld", blocks);
  write_text_at(ctx, kCountRow, kBlocksCol, text);
  std::snprintf(text, sizeof text, "%8ld", bytes);
  write_text_at(ctx, kCountRow, kBytesCol, text);
}

void panel_bytes(Context& ctx, long bytes) {
  if (ctx.transfer.panel_quiet) return;
  char text[24];
  std::snprintf(text, sizeof text, "%8ld", bytes);
  write_text_at(ctx, kCountRow, kBytesCol, text);
}

void panel_progress(Context& ctx, long done, long total) {
  if (ctx.transfer.panel_quiet) return;
  panel_bytes(ctx, done);
  PanelProgress& p = ctx.transfer.progress;
  uint32_t now = ctx.plat.tick_count();
  if (!p.running || done < p.last_done) {
    // The first count of a file, or a sender that went back: the rate
    // starts here.
    p = {.running = true, .start = now, .start_done = done, .last_done = done, .shown = now};
    progress_line(ctx, progress_text(done, total, 0, 0));
    return;
  }
  p.last_done = done;
  bool finished = total >= 0 && done >= total;
  if (!finished && now - p.shown < kProgressTicks) return;
  p.shown = now;
  progress_line(ctx, progress_text(done, total, done - p.start_done, now - p.start));
}

void panel_clear_message(Context& ctx) {
  if (ctx.transfer.panel_quiet) return;
  field(ctx, kMessageRow, kMessageCol, "");
}

void panel_message(Context& ctx, TransferMessage& m, long block, const char* format, int a, int b) {
  // Kept also while a script runs: the Kermit engine sends the text on.
  std::snprintf(m.text, sizeof m.text, format, a, b);
  m.shown = true;
  m.mark = block;
  if (ctx.transfer.panel_quiet) return;
  field(ctx, kMessageRow, kMessageCol, m.text);
}

void panel_message_text(Context& ctx, TransferMessage& m, long block, const char* text) {
  std::snprintf(m.text, sizeof m.text, "%s", text);
  m.shown = true;
  m.mark = block;
  if (!ctx.transfer.panel_quiet) field(ctx, kMessageRow, kMessageCol, m.text);
}

void panel_message_age(Context& ctx, TransferMessage& m, long block) {
  if (!m.shown || block <= m.mark + 5) return;
  panel_clear_message(ctx);
  m.shown = false;
}

}  // namespace orn
