#include "terminal/scrollback.h"

#include <algorithm>
#include <cstring>

#include "config/settings.h"
#include "core/context.h"
#include "terminal/screen.h"
#include "terminal/terminal_state.h"

namespace orn {

void Scrollback::set_capacity(int lines) {
  lines = std::clamp(lines, 0, static_cast<int>(kMaxScrollbackLines));
  if (lines == capacity_) return;
  int keep = std::min(count_, lines);
  // The whole capacity at once: its pages are only touched, and so only
  // take memory, as lines come, and the store is never copied to grow.
  std::vector<uint8_t> kept;
  kept.reserve(static_cast<size_t>(lines) * kLineBytes);
  for (uint64_t n = fed_ - static_cast<uint64_t>(keep); n < fed_; ++n)
    kept.insert(kept.end(), line(n), line(n) + kLineBytes);
  store_ = std::move(kept);
  capacity_ = lines;
  first_ = 0;
  count_ = keep;
}

const uint8_t* Scrollback::line(uint64_t n) const {
  if (n < oldest() || n >= fed_) return nullptr;
  size_t slot = (static_cast<size_t>(first_) + static_cast<size_t>(n - oldest())) %
                static_cast<size_t>(capacity_);
  return store_.data() + slot * kLineBytes;
}

void Scrollback::push(const uint8_t* cells) {
  if (capacity_ == 0) return;
  ++fed_;
  if (count_ < capacity_) {
    store_.insert(store_.end(), cells, cells + kLineBytes);
    ++count_;
    return;
  }
  std::memcpy(store_.data() + static_cast<size_t>(first_) * kLineBytes, cells, kLineBytes);
  first_ = (first_ + 1) % capacity_;
}

Scrollback& scrollback(Context& ctx) {
  Scrollback& ring = ctx.term.scrollback;
  int wanted = static_cast<int>(std::min(ctx.settings.scrollback_lines, kMaxScrollbackLines));
  if (ring.capacity() != wanted) ring.set_capacity(wanted);
  return ring;
}

void scrollback_feed_top(Context& ctx) { scrollback(ctx).push(cell_at(ctx, 1, 1)); }

}  // namespace orn
