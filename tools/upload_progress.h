// An upload's progress on row 1, over the menu bar, for as long as the
// object lives; what was there before comes back afterwards.
#pragma once

#include <cstdint>

namespace orn {

struct Context;

class UploadProgress {
 public:
  UploadProgress(Context& ctx, long total);
  ~UploadProgress();
  UploadProgress(const UploadProgress&) = delete;
  UploadProgress& operator=(const UploadProgress&) = delete;
  // Draws only when the whole percent changes.
  void show(long done);

  // The columns it takes: the menu bar's, which nothing else on row 1 uses.
  static constexpr int kCols = 31;

 private:
  Context& ctx_;
  long total_;
  int shown_ = -1;
  uint8_t saved_[2 * kCols];
};

}  // namespace orn
