// A pop-up window that closes itself on every way out of the scope.
#pragma once

#include "ui/windows.h"

namespace orn {

struct Context;

class ScopedWindow {
 public:
  ScopedWindow(Context& ctx, int top, int left, int bottom, int right, int explode)
      : ctx_(ctx), index_(win_open(ctx, top, left, bottom, right, explode)) {}
  ~ScopedWindow() { close(); }
  ScopedWindow(const ScopedWindow&) = delete;
  ScopedWindow& operator=(const ScopedWindow&) = delete;

  bool ok() const { return index_ >= 0; }
  int index() const { return index_; }
  // Closes early; the destructor then does nothing.
  void close() {
    if (index_ >= 0) win_close(ctx_, index_);
    index_ = -1;
  }

 private:
  Context& ctx_;
  int index_;
};

}  // namespace orn
