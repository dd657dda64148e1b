// A receiver's sliding window: the data packets that came ahead of the one
// expected, kept until the gap before them is filled so that they are
// written in order.  Sequence numbers run mod 64; the window spans `size`
// numbers from the one expected.  Pure bookkeeping, no I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orn::kermit {

// The most packets a window may hold unacknowledged.
constexpr int kMaxWindow = 31;

class ReceiveWindow {
 public:
  int size = 1;  // agreed in the Send-Init exchange; 1 is stop-and-wait

  // Where `seq` stands against `next`, the number expected: the next one,
  // ahead within the window, behind it (already written and ACKed, the
  // sender missed the ACK), or outside both.
  enum class Place { kNext, kAhead, kBehind, kOutside };
  Place place(int next, int seq) const;

  // Keeps a packet that came ahead of `next`.  The numbers it shows to be
  // missing, not shown by an earlier one, go into `missing` (each is NAKed
  // once).
  void hold(int next, int seq, const uint8_t* data, size_t n, std::vector<int>& missing);
  bool holds(int seq) const { return held_[seq & 63]; }
  // The packet kept for `seq`; it leaves the window.
  std::vector<uint8_t> take(int seq);
  void clear();

 private:
  bool held_[64] = {};
  std::vector<uint8_t> data_[64];
  int furthest_ = -1;  // the furthest number held, or -1
};

}  // namespace orn::kermit
