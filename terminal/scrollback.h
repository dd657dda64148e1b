// The lines that scrolled off the top of the full screen, with their
// attributes, newest last.  The ring holds at most its capacity in lines;
// its store is reserved once for the capacity, and its pages take memory
// only as lines come.  Lines are numbered from the first ever fed, so a reader that
// keeps a number still finds its line after newer ones came (or learns
// that it has been dropped).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace orn {

struct Context;

class Scrollback {
 public:
  static constexpr int kLineBytes = 160;  // 80 cells, character then attribute

  // Keeps the newest lines that fit; 0 turns the ring off.
  void set_capacity(int lines);
  int capacity() const { return capacity_; }
  int count() const { return count_; }
  // The number of the next line to come; the oldest held is fed() - count().
  uint64_t fed() const { return fed_; }
  uint64_t oldest() const { return fed_ - static_cast<uint64_t>(count_); }
  // Line number n (oldest() <= n < fed()); null when not held.
  const uint8_t* line(uint64_t n) const;
  // The code-point plane of line n (80 cells); null when it had none.
  const PlaneCell* plane_line(uint64_t n) const;
  // `plane` (null: none) is the line's plane, kept only when it holds a
  // character.
  void push(const uint8_t* cells, const PlaneCell* plane = nullptr);
  // Storage the ring has reserved.
  size_t bytes_held() const { return store_.capacity(); }

 private:
  std::vector<uint8_t> store_;
  int capacity_ = 0;
  int first_ = 0;  // slot of the oldest line
  int count_ = 0;
  uint64_t fed_ = 0;
  // Only the lines that had characters in the plane, oldest first.
  struct PlaneLine {
    uint64_t n;
    PlaneCell cells[kScreenCols];
  };
  // A queue: the live ones start at planes_head_; the dropped ones are
  // taken out of the vector once they are half of it.
  std::vector<PlaneLine> planes_;
  size_t planes_head_ = 0;
  void drop_old_planes();
};

// The terminal's ring, its capacity brought to the session's setting.
Scrollback& scrollback(Context& ctx);
// Terminal line 1 is about to scroll off the full screen: it goes into
// the ring.
void scrollback_feed_top(Context& ctx);

}  // namespace orn
