/*
 * Sorts sequence numbers by their distance mod 64 from the expected one and parks early packets in
 * one slot per number until taken.
 */
#include "transfer/kermit/kermit_window.h"

namespace orn::kermit {

namespace {

// The mask wraps: 62 to 1 is 3.
int distance(int from, int to) { return (to - from) & 63; }

}  // namespace

ReceiveWindow::Place ReceiveWindow::place(int next, int seq) const {
  int d = distance(next, seq);
  if (d == 0) return Place::kNext;
  // With size 4 and next 10, 11-13 are ahead and 6-9 behind.
  if (d < size) return Place::kAhead;
  if (d >= 64 - size) return Place::kBehind;
  return Place::kOutside;
}

void ReceiveWindow::hold(int next, int seq, const uint8_t* data, size_t n,
                         std::vector<int>& missing) {
  seq &= 63;
  int d = distance(next, seq);
  // The expected one counts as missing too, the first time a gap shows.
  int from = furthest_ < 0 ? 0 : distance(next, furthest_) + 1;
  // With next 5, packet 8 reports 5, 6 and 7; then 10 reports only 9.
  for (int k = from; k < d; ++k)
    if (!held_[(next + k) & 63]) missing.push_back((next + k) & 63);
  if (furthest_ < 0 || d > distance(next, furthest_)) furthest_ = seq;
  held_[seq] = true;
  data_[seq].assign(data, data + n);
}

std::vector<uint8_t> ReceiveWindow::take(int seq) {
  seq &= 63;
  held_[seq] = false;
  // Later gaps are then counted from the expected number again.
  if (seq == furthest_) furthest_ = -1;
  return std::move(data_[seq]);
}

void ReceiveWindow::clear() {
  for (int i = 0; i < 64; ++i) {
    held_[i] = false;
    data_[i].clear();
  }
  furthest_ = -1;
}

}  // namespace orn::kermit
