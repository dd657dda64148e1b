/*
 * Keeps a copy of the first 31 character cells of video memory while an upload runs, paints the
 * percentage over them, and copies them back on destruction.
 */
#include "tools/upload_progress.h"

#include <cstdio>
#include <cstring>

#include "core/context.h"
#include "ui/screen.h"
#include "ui/status_line.h"

namespace orn {

UploadProgress::UploadProgress(Context& ctx, long total) : ctx_(ctx), total_(total) {
  std::memcpy(saved_, ctx_.plat.video(), sizeof saved_);
  show(0);
}

UploadProgress::~UploadProgress() { std::memcpy(ctx_.plat.video(), saved_, sizeof saved_); }

void UploadProgress::show(long done) {
  // An empty file counts as 100 percent, which also avoids dividing by zero; 50 of 200 bytes gives
  // 25.
  int percent = total_ > 0 ? static_cast<int>(done * 100 / total_) : 100;
  if (percent == shown_) return;
  shown_ = percent;
  char line[kCols + 1], text[kCols + 1];
  std::snprintf(line, sizeof line, " Text Upload %3d%%   Esc Stops", percent);
  std::snprintf(text, sizeof text, "%-*s", kCols, line);
  int fg, bg;
  status_colours(ctx_, fg, bg);
  set_colour(ctx_, fg, bg);
  write_text_at(ctx_, 1, 1, text);
  set_colour(ctx_, ctx_.settings.fore_colour, ctx_.settings.back_colour);
}

}  // namespace orn
