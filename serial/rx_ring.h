// The 4000-byte receive ring.  Only serial/ changes it: the receive
// handler pushes, and every reader takes through comm_read_byte,
// comm_take_run or the timed reads, which pass each taken byte to the tap.
// Taking from an empty ring gives kNoByte and changes nothing.  Its store
// is larger than the 4000 a line's flow control sees: a transfer on a line
// whose far end waits by itself fills the whole store, so each read takes
// what the kernel holds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orn {

constexpr int kRingSize = 4000;
constexpr int kRingStop = 3000;      // XOFF (or RTS off) at this many waiting
constexpr int kRingRelease = 1000;   // XON (or RTS on) below this many
constexpr int kRingStore = 1 << 16;  // what a transfer's self-paced line may fill
// Read results that are not bytes lie above 0xFF.
constexpr int kNoByte = 0x100;

class RxRing {
 public:
  RxRing() = default;
  ~RxRing() { release(); }
  RxRing(const RxRing&) = delete;
  RxRing& operator=(const RxRing&) = delete;

  bool allocate();
  void release();
  bool allocated() const { return storage_ != nullptr; }

  int count() const { return static_cast<int>(count_); }
  // Room as flow control sees it (of kRingSize), and in the whole store.
  int room() const { return storage_ && count() < kRingSize ? kRingSize - count() : 0; }
  int store_room() const { return storage_ ? kRingStore - count() : 0; }
  bool empty() const { return count_ == 0; }

  // False (and nothing stored) when kRingSize are waiting or not allocated.
  bool push(uint8_t b);
  // The oldest byte, or kNoByte when empty.
  int pop();
  // The oldest byte without taking it, or kNoByte.
  int peek() const;
  // The bytes that lie contiguously from the read index (at most `max`);
  // the caller then takes some of them with `drop`.
  size_t contiguous(const uint8_t** data, size_t max) const;
  // The same from `offset` bytes past the read index, without taking.
  size_t contiguous_from(size_t offset, const uint8_t** data, size_t max) const;
  void drop(size_t n);
  // Removes n bytes from `offset` past the read index; those behind close up.
  void erase(size_t offset, size_t n);
  // The free bytes of the store that lie contiguously from the write index;
  // the writer fills some of them and then stores them with `commit`.
  size_t free_run(uint8_t** data);
  void commit(size_t n);

 private:
  uint8_t* storage_ = nullptr;
  uint32_t write_index_ = 0;
  uint32_t read_index_ = 0;
  uint32_t count_ = 0;
};

}  // namespace orn
