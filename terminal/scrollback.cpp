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
  // line() still reads the old store, first_ and capacity_, so they are replaced only after this
  // copy. fed_ is left alone, and the kept lines retain their numbers.
  for (uint64_t n = fed_ - static_cast<uint64_t>(keep); n < fed_; ++n)
    kept.insert(kept.end(), line(n), line(n) + kLineBytes);
  store_ = std::move(kept);
  capacity_ = lines;
  first_ = 0;
  count_ = keep;
  drop_old_planes();
}

void Scrollback::drop_old_planes() {
  while (planes_head_ < planes_.size() && planes_[planes_head_].n < oldest()) ++planes_head_;
  // Erasing shifts the live entries, so it is put off: with 100 entries it first happens when 82
  // are dropped.
  if (planes_head_ * 2 < planes_.size() + 64) return;
  planes_.erase(planes_.begin(), planes_.begin() + static_cast<ptrdiff_t>(planes_head_));
  planes_head_ = 0;
}

const PlaneCell* Scrollback::plane_line(uint64_t n) const {
  if (planes_head_ == planes_.size() || n < oldest() || n >= fed_) return nullptr;
  auto it = std::lower_bound(planes_.begin() + static_cast<ptrdiff_t>(planes_head_), planes_.end(),
                             n, [](const PlaneLine& p, uint64_t v) { return p.n < v; });
  return it != planes_.end() && it->n == n ? it->cells : nullptr;
}

const uint8_t* Scrollback::line(uint64_t n) const {
  if (n < oldest() || n >= fed_) return nullptr;
  size_t slot = (static_cast<size_t>(first_) + static_cast<size_t>(n - oldest())) %
                static_cast<size_t>(capacity_);
  return store_.data() + slot * kLineBytes;
}

void Scrollback::push(const uint8_t* cells, const PlaneCell* plane) {
  if (capacity_ == 0) return;
  ++fed_;
  if (plane && std::any_of(plane, plane + kScreenCols, [](const PlaneCell& c) { return c.code; })) {
    planes_.emplace_back();
    planes_.back().n = fed_ - 1;
    std::copy(plane, plane + kScreenCols, planes_.back().cells);
  }

  // first_ stays 0 until the ring is full, so appending keeps slot order.
  if (count_ < capacity_) {
    store_.insert(store_.end(), cells, cells + kLineBytes);
    ++count_;
    return;
  }
  std::memcpy(store_.data() + static_cast<size_t>(first_) * kLineBytes, cells, kLineBytes);
  first_ = (first_ + 1) % capacity_;
  drop_old_planes();
}

Scrollback& scrollback(Context& ctx) {
  Scrollback& ring = ctx.term.scrollback;
  int wanted = static_cast<int>(std::min(ctx.settings.scrollback_lines, kMaxScrollbackLines));
  if (ring.capacity() != wanted) ring.set_capacity(wanted);
  return ring;
}

void scrollback_feed_top(Context& ctx) {
  scrollback(ctx).push(cell_at(ctx, 1, 1), ctx.plat.plane_used() ? plane_at(ctx, 1, 1) : nullptr);
}

}  // namespace orn
