// The panel's fields, written at their fixed places in the transfer
// window.  While a login script runs there is no window: every write is
// skipped.
#include "transfer/panel.h"

#include <cstdio>

#include "core/context.h"
#include "transfer/transfer_state.h"
#include "ui/screen.h"

namespace orn {

namespace {

constexpr int kNameRow = 10, kNameCol = 22;
constexpr int kCountRow = 14, kBlocksCol = 22, kBytesCol = 46;
constexpr int kMessageRow = 18, kMessageCol = 22;

void field(Context& ctx, int row, int col, const char* text) {
  char line[40];
  std::snprintf(line, sizeof line, "%-32.32s", text);
  write_text_at(ctx, row, col, line);
}

}  // namespace

void panel_file_name(Context& ctx, const char* name) {
  if (ctx.script_active) return;
  field(ctx, kNameRow, kNameCol, name);
}

void panel_counts(Context& ctx, long blocks, long bytes) {
  if (ctx.script_active) return;
  char text[24];
  std::snprintf(text, sizeof text, "%6ld", blocks);
  write_text_at(ctx, kCountRow, kBlocksCol, text);
  std::snprintf(text, sizeof text, "%8ld", bytes);
  write_text_at(ctx, kCountRow, kBytesCol, text);
}

void panel_bytes(Context& ctx, long bytes) {
  if (ctx.script_active) return;
  char text[24];
  std::snprintf(text, sizeof text, "%8ld", bytes);
  write_text_at(ctx, kCountRow, kBytesCol, text);
}

void panel_progress(Context& ctx, long done, long total) {
  if (ctx.script_active) return;
  (void)total;
  panel_bytes(ctx, done);
}

void panel_clear_message(Context& ctx) {
  if (ctx.script_active) return;
  field(ctx, kMessageRow, kMessageCol, "");
}

void panel_message(Context& ctx, TransferMessage& m, long block, const char* format, int a, int b) {
  // Kept also while a script runs: the Kermit engine sends the text on.
  std::snprintf(m.text, sizeof m.text, format, a, b);
  m.shown = true;
  m.mark = block;
  if (ctx.script_active) return;
  field(ctx, kMessageRow, kMessageCol, m.text);
}

void panel_message_text(Context& ctx, TransferMessage& m, long block, const char* text) {
  std::snprintf(m.text, sizeof m.text, "%s", text);
  m.shown = true;
  m.mark = block;
  if (!ctx.script_active) field(ctx, kMessageRow, kMessageCol, m.text);
}

void panel_message_age(Context& ctx, TransferMessage& m, long block) {
  if (!m.shown || block <= m.mark + 5) return;
  panel_clear_message(ctx);
  m.shown = false;
}

}  // namespace orn
