/*
 * Keeps bytes in a circular store, with a count beside the two indices because equal indices can
 * mean empty or full. Bytes enter singly through push, which stops at kRingSize, or in blocks
 * through free_run and commit, up to kRingStore; they leave through pop, or through contiguous
 * followed by drop.
 */
#include "serial/rx_ring.h"

#include <new>

namespace orn {

bool RxRing::allocate() {
  // A second call keeps the store and just empties it.
  if (!storage_) storage_ = new (std::nothrow) uint8_t[kRingStore]();
  write_index_ = read_index_ = count_ = 0;
  return storage_ != nullptr;
}

void RxRing::release() {
  delete[] storage_;
  storage_ = nullptr;
  write_index_ = read_index_ = count_ = 0;
}

bool RxRing::push(uint8_t b) {
  if (!storage_ || count() >= kRingSize) return false;
  storage_[write_index_] = b;
  write_index_ = write_index_ + 1 == kRingStore ? 0 : write_index_ + 1;
  ++count_;
  return true;
}

int RxRing::pop() {
  if (count_ == 0) return kNoByte;
  uint8_t b = storage_[read_index_];
  read_index_ = read_index_ + 1 == kRingStore ? 0 : read_index_ + 1;
  --count_;
  return b;
}

int RxRing::peek() const { return count_ == 0 ? kNoByte : storage_[read_index_]; }

size_t RxRing::contiguous(const uint8_t** data, size_t max) const {
  // A run stops at the end of the store: with read_index_ 65530 and 10 bytes waiting it is 6, and
  // after drop(6) the next call gives the other 4.
  size_t run = kRingStore - read_index_;
  if (run > count_) run = count_;
  if (run > max) run = max;
  *data = storage_ ? storage_ + read_index_ : nullptr;
  return run;
}

size_t RxRing::contiguous_from(size_t offset, const uint8_t** data, size_t max) const {
  *data = nullptr;
  if (!storage_ || offset >= count_) return 0;
  uint32_t at = static_cast<uint32_t>((read_index_ + offset) % kRingStore);
  size_t run = kRingStore - at;
  if (run > count_ - offset) run = count_ - offset;
  if (run > max) run = max;
  *data = storage_ + at;
  return run;
}

void RxRing::erase(size_t offset, size_t n) {
  if (!storage_ || offset >= count_) return;
  if (n > count_ - offset) n = count_ - offset;
  // Going forwards reads each byte before it is overwritten: with 5 waiting, offset 1 and n 2,
  // bytes 3 and 4 move to 1 and 2.
  for (size_t i = offset; i + n < count_; ++i)
    storage_[(read_index_ + i) % kRingStore] = storage_[(read_index_ + i + n) % kRingStore];
  count_ -= static_cast<uint32_t>(n);
  write_index_ = static_cast<uint32_t>((read_index_ + count_) % kRingStore);
}

void RxRing::drop(size_t n) {
  if (n > count_) n = count_;
  read_index_ = static_cast<uint32_t>((read_index_ + n) % kRingStore);
  count_ -= static_cast<uint32_t>(n);
}

size_t RxRing::free_run(uint8_t** data) {
  *data = storage_ ? storage_ + write_index_ : nullptr;
  if (!storage_) return 0;
  size_t run = kRingStore - write_index_;
  // In a full store the indices meet, and this count of 0 keeps unread bytes from being offered as
  // free.
  size_t room = kRingStore - count_;
  return run < room ? run : room;
}

void RxRing::commit(size_t n) {
  size_t room = kRingStore - count_;
  if (n > room) n = room;
  write_index_ = static_cast<uint32_t>((write_index_ + n) % kRingStore);
  count_ += static_cast<uint32_t>(n);
}

}  // namespace orn
