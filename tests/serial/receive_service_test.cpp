// What the line offers the engines: the timed wait on bytes, keys and the
// clock, block sends that keep receiving, a ring that an empty read leaves
// alone, the tap on every taken byte, and scoped line formats.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "serial/comm_wait.h"
#include "serial/line_scope.h"
#include "serial/serial_state.h"
#include "tests/support/line_session.h"

namespace orn {
namespace {

using test::LineSession;

// A transfer's receive loop as the engines write it: a byte within ten
// seconds, a key looked at when one is ready (Esc cancels), a time-out.
struct EngineLoop {
  // The ending says which of the other fields means something: byte is set only with kByte, while
  // at is set after each wait, whatever it returned.
  enum Ending { kByte, kTimeout, kCancelled, kQuit };
  Ending ending = kQuit;
  int byte = kNoByte;
  uint32_t at = 0;

  void run(Context& ctx) {
    for (;;) {
      // Each pass asks for a fresh ten seconds, so a key that is dropped restarts the limit
      // instead of using up what was left of it.
      int b = comm_get_byte_or_key(ctx, ticks_from_seconds(10));
      at = ctx.plat.tick_count();
      if (b == kKeyReady) {
        // The key has to be taken even when it is not Esc; if it stayed ready, the next wait would
        // end at once on the same key and the loop would spin.
        if (ctx.plat.take_key() == keys::kEsc) {
          ending = kCancelled;
          return;
        }
        continue;  // other keys are dropped
      }
      if (b == kQuitting) {
        ending = kQuit;
        return;
      }
      if (b == kNoByte) {
        ending = kTimeout;
        return;
      }
      byte = b;
      ending = kByte;
      return;
    }
  }
};

TEST(TimedWait, AnEngineLoopSeesBytesKeysAndTheClock) {
  struct Case {
    const char* name;
    // Both delays count from t0 in ticks, 18 to the second; a 0 would mean at once, which is why
    // "none" is -1.
    int byte_after_ticks;  // -1: none
    int key_after_ticks;   // -1: none
    KeyCode key;
    EngineLoop::Ending ending;
    uint32_t ticks;  // virtual time the loop took
  };
  // In the third case Esc at tick 36 must win over the byte due at tick 144. In the fourth, F1 at
  // tick 72 is dropped and a full 180 ticks follow, so the time-out comes at 252 and not at 180.
  const Case cases[] = {
      {"a byte after 3 s", 3 * 18, -1, 0, EngineLoop::kByte, 54},
      {"nothing: time-out at 10 s", -1, -1, 0, EngineLoop::kTimeout, 180},
      {"Esc after 2 s cancels", 8 * 18, 2 * 18, keys::kEsc, EngineLoop::kCancelled, 36},
      {"another key restarts the limit", -1, 4 * 18, keys::kF1, EngineLoop::kTimeout, 72 + 180},
  };
  for (const Case& c : cases) {
    LineSession s;
    s.open_line();
    uint32_t t0 = s.machine.tick_count();
    if (c.byte_after_ticks >= 0) s.machine.line_in("\x06", t0 + c.byte_after_ticks);
    if (c.key_after_ticks >= 0) s.machine.key(c.key, t0 + c.key_after_ticks);
    EngineLoop loop;
    loop.run(s.ctx);
    EXPECT_EQ(loop.ending, c.ending) << c.name;
    // The clock is the machine's virtual one, so the elapsed ticks can be compared exactly, with
    // no tolerance.
    EXPECT_EQ(loop.at - t0, c.ticks) << c.name;
    if (c.ending == EngineLoop::kByte) {
      EXPECT_EQ(loop.byte, 0x06) << c.name;
    }
    EXPECT_LT(s.machine.waits, 10) << c.name << ": the loop blocks, it does not spin";
  }
}

TEST(TimedWait, UnitsAndDeadlinesAcrossTheCounterWrap) {
  EXPECT_EQ(ticks_from_seconds(10), 180u);
  EXPECT_EQ(ticks_from_tenths(10), 18u);
  // A tenth of a second is 1.8 ticks, which cutting off would turn into 1.
  EXPECT_EQ(ticks_from_tenths(1), 2u) << "a tenth rounds to the nearer tick";
  LineSession s;
  // The counter now stands at 0xFFFFFFEB, so a deadline 30 ticks on wraps round to 9. After 25
  // ticks the counter reads 4, not yet there; after 5 more it reads 9, and reaching the deadline
  // already counts as passed.
  s.machine.advance(0xFFFFFFFFu - 20 - s.machine.tick_count());  // 20 ticks before the wrap
  uint32_t d = comm_deadline(s.ctx, 30);
  EXPECT_NE(d, kForever);
  s.machine.advance(25);  // past the wrap, not yet at the deadline
  EXPECT_FALSE(comm_deadline_passed(s.ctx, d));
  s.machine.advance(5);
  EXPECT_TRUE(comm_deadline_passed(s.ctx, d));
  EXPECT_FALSE(comm_deadline_passed(s.ctx, kForever));
}

// A line that answers with CAN once half of a block has gone out, and
// notes how much had gone out when the CAN was read from it.
class CancellingLine : public LineEndpoint {
 public:
  explicit CancellingLine(size_t half) : half_(half) {}
  long read_some(uint8_t* buf, size_t n) override {
    // Nothing is offered until half the block is written, and the CAN is given only once. With n
    // of 0 there is no room for it, so it stays pending for a later read.
    if (sent_ || written < half_ || n == 0) return 0;
    sent_ = true;
    written_when_read = written;
    buf[0] = 0x18;
    return 1;
  }
  bool write_all(const uint8_t*, size_t n) override {
    written += n;
    return true;
  }
  size_t written = 0;
  // Stays 0 if the CAN was never read, since a read only succeeds once half_ bytes, more than 0
  // here, have been written.
  size_t written_when_read = 0;

 private:
  size_t half_;
  bool sent_ = false;
};

TEST(BlockSend, ACanArrivingHalfWayIsInTheRingBeforeTheSendEnds) {
  constexpr size_t kBlock = 64 * 1024;
  LineSession s;
  s.open_line();
  auto line = std::make_unique<CancellingLine>(kBlock / 2);
  // Ownership moves into the machine with wire_line, so this plain pointer is kept to look at the
  // counters afterwards.
  CancellingLine* l = line.get();
  ASSERT_TRUE(s.machine.wire_line(0, std::move(line)));
  std::string block(kBlock, 'd');
  ASSERT_TRUE(comm_send_block(s.ctx, reinterpret_cast<const uint8_t*>(block.data()), kBlock));
  EXPECT_EQ(l->written, kBlock);
  ASSERT_GT(l->written_when_read, 0u) << "the CAN was never taken in";
  // Half the block is 32768 bytes, so the CAN must be read before 36864 have gone out. A send that
  // looked at its input only at the end would show 65536.
  EXPECT_LT(l->written_when_read, kBlock / 2 + 4096) << "taken in while sending, not after";
  EXPECT_EQ(comm_read_byte(s.ctx), 0x18);
}

TEST(Ring, AnEmptyReadChangesNothing) {
  LineSession s;
  s.open_line();
  s.receive("xyz");
  while (comm_read_byte(s.ctx) != kNoByte) {
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(comm_read_byte(s.ctx), kNoByte);
  EXPECT_EQ(s.ctx.serial.ring.peek(), kNoByte);
  EXPECT_EQ(s.ctx.serial.ring.pop(), kNoByte);
  EXPECT_EQ(s.ctx.serial.ring.count(), 0);
  // Had an empty read moved the read index or the count, these two bytes would come out shifted,
  // missing or followed by a stale one.
  s.receive("AB");
  EXPECT_EQ(comm_read_byte(s.ctx), 'A');
  EXPECT_EQ(comm_read_byte(s.ctx), 'B');
  EXPECT_EQ(comm_read_byte(s.ctx), kNoByte);
}

TEST(Ring, RunsStopAtTheWrapAndTakeOnlyWhatIsThere) {
  RxRing r;
  ASSERT_TRUE(r.allocate());
  // The read index two before the end of the store, in steps the
  // flow-controlled size allows.
  for (int left = kRingStore - 2; left > 0;) {
    // Each step fills and empties at most kRingSize bytes, and the last takes just the remainder,
    // so the read index lands exactly two cells before the end.
    int k = left < kRingSize ? left : kRingSize;
    for (int i = 0; i < k; ++i) r.push('.');
    r.drop(static_cast<size_t>(k));
    left -= k;
  }
  // A and B fill the last two cells of the store, C and D the first two, so one peek can't return
  // all four.
  for (char c : std::string("ABCD")) ASSERT_TRUE(r.push(static_cast<uint8_t>(c)));
  const uint8_t* run = nullptr;
  ASSERT_EQ(r.contiguous(&run, 100), 2u) << "the run ends at the wrap";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(run), 2), "AB");
  r.drop(2);
  ASSERT_EQ(r.contiguous(&run, 100), 2u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(run), 2), "CD");
  // A drop larger than the content must stop at empty; the push and pop of E then show that the
  // indices still agree.
  r.drop(50);  // more than there is
  EXPECT_TRUE(r.empty());
  EXPECT_EQ(r.pop(), kNoByte);
  r.push('E');
  EXPECT_EQ(r.pop(), 'E');
  RxRing none;
  EXPECT_FALSE(none.push('x')) << "no storage, nothing stored";
  EXPECT_EQ(none.room(), 0);
}

void collect(void* arg, const uint8_t* data, size_t n) {
  static_cast<std::string*>(arg)->append(reinterpret_cast<const char*>(data), n);
}

// Each reader takes "abc" its own way.
struct Reader {
  const char* name;
  bool raw;
  // Must leave the ring empty after three bytes, because the test checks the count as well as the
  // tap.
  void (*take)(Context&);
};

TEST(Tap, SeesEveryByteWhicheverReaderTakesIt) {
  const Reader readers[] = {
      {"comm_read_byte", false,
       [](Context& c) {
         while (comm_read_byte(c) != kNoByte) {
         }
       }},
      {"the fast path", false,
       [](Context& c) {
         const uint8_t* run = nullptr;
         size_t n = comm_peek_run(c, &run, 2);
         comm_take_run(c, n);
         comm_take_run(c, comm_peek_run(c, &run, 100));
       }},
      {"timed reads", false,
       [](Context& c) {
         comm_wait_byte(c);
         comm_get_byte(c, 18);
         comm_get_byte_or_key(c, 18);
       }},
      {"raw mode", true,
       [](Context& c) {
         while (comm_get_byte(c, 1) != kNoByte) {
         }
       }},
  };
  for (const Reader& r : readers) {
    LineSession s;
    s.open_line();
    std::string seen, beside;
    comm_add_tap(s.ctx, RxTap{&collect, &seen});
    comm_add_tap(s.ctx, RxTap{&collect, &beside});
    s.ctx.serial.rx_raw = r.raw;
    std::string in = r.raw ? std::string("a\0\xE9", 3) : "abc";
    s.receive(in);
    r.take(s.ctx);
    EXPECT_EQ(seen, in) << r.name;
    EXPECT_EQ(beside, in) << r.name << ": every tap sees every byte";
    EXPECT_EQ(s.ctx.serial.ring.count(), 0) << r.name;
    comm_remove_tap(s.ctx, RxTap{&collect, &seen});
    s.receive("z");
    comm_read_byte(s.ctx);
    EXPECT_EQ(seen, in) << r.name << ": a removed tap sees nothing";
    EXPECT_EQ(beside, in + "z") << r.name << ": the other stays";
  }
}

// The taps are a few fixed slots: one hung twice takes one, a full list
// refuses the next, and a removed one frees its slot.
TEST(Tap, SlotsAreFixedAndFreedOnRemoval) {
  LineSession s;
  std::string seen[RxTaps::kMost + 1];
  for (int i = 0; i < RxTaps::kMost; ++i)
    EXPECT_TRUE(comm_add_tap(s.ctx, RxTap{&collect, &seen[i]})) << i;
  EXPECT_TRUE(comm_add_tap(s.ctx, RxTap{&collect, &seen[0]})) << "already there";
  RxTap extra{&collect, &seen[RxTaps::kMost]};
  EXPECT_FALSE(comm_add_tap(s.ctx, extra));
  EXPECT_FALSE(comm_has_tap(s.ctx, extra));
  comm_remove_tap(s.ctx, RxTap{&collect, &seen[1]});
  EXPECT_TRUE(comm_add_tap(s.ctx, extra));
  EXPECT_TRUE(comm_has_tap(s.ctx, extra));
  EXPECT_FALSE(comm_add_tap(s.ctx, RxTap{})) << "an empty tap is no tap";
}

// The ways a transfer ends; each leaves its scope at another point.
enum class Exit { kDone, kCancel, kCan, kTimeout, kWriteError, kLineLost };

// Both scopes are undone by their destructors on each return, raw receive first and then the
// format.
int transfer_body(Context& ctx, Exit how) {
  ScopedLineFormat8N1 format(ctx);
  ScopedRawReceive raw(ctx);
  if (how == Exit::kCancel) return 1;
  // The read stands before the test of how, so each way except kCancel waits on the line here and
  // takes the CAN. For kTimeout that leaves nothing for the second read, which then runs out.
  if (comm_get_byte(ctx, 18) == 0x18 && how == Exit::kCan) return 2;
  if (how == Exit::kTimeout && comm_get_byte(ctx, 18) == kNoByte) return 3;
  if (how == Exit::kWriteError) return 4;
  if (how == Exit::kLineLost) return 5;
  return 0;
}

TEST(LineScope, TheUsersFormatComesBackOnEveryWayOut) {
  for (Exit how : {Exit::kDone, Exit::kCancel, Exit::kCan, Exit::kTimeout, Exit::kWriteError,
                   Exit::kLineLost}) {
    LineSession s;
    SessionSettings& st = s.ctx.settings;
    // Set before open_line so the UART starts with them. 7E2 gives a line control value of 0x1E
    // and differs from 8N1 (0x03) in data bits, parity and stop bits, so a field that was not
    // restored shows up.
    st.word_length_code = 2;  // 7 data bits, even parity, two stop bits
    st.parity_code = 3;
    st.stop_bits_code = 1;
    s.open_line();
    Uart8250& u = *s.machine.uart(0);
    const uint8_t users_lcr = u.lcr();
    s.machine.line_in("\x18");
    uint8_t lcr_inside = 0;
    // Samples the register while transfer_body waits inside its scopes. kCancel returns before any
    // wait, so lcr_inside stays 0 there and is not checked.
    s.machine.on_wait = [&] { lcr_inside = u.lcr(); };
    transfer_body(s.ctx, how);
    int h = static_cast<int>(how);
    if (how != Exit::kCancel) {
      EXPECT_EQ(lcr_inside, 0x03) << h << ": 8N1 inside the scope";
    }
    EXPECT_EQ(u.lcr(), users_lcr) << h;
    EXPECT_EQ(u.format().data_bits, 7) << h;
    EXPECT_EQ(u.format().parity, 'E') << h;
    EXPECT_EQ(u.format().stop_bits, 2) << h;
    EXPECT_EQ(st.word_length_code, 2) << h;
    EXPECT_EQ(st.parity_code, 3) << h;
    EXPECT_EQ(st.stop_bits_code, 1) << h;
    EXPECT_EQ(s.ctx.serial.rx_raw, 0) << h;
  }
}

TEST(LineScope, An8N1LineIsNotReprogrammed) {
  LineSession s;
  s.open_line();
  Uart8250& u = *s.machine.uart(0);
  // Recording starts after open_line, so the writes that set the line up are not counted.
  u.record_writes = true;
  {
    ScopedLineFormat8N1 format(s.ctx);
    EXPECT_FALSE(format.changed());
  }
  // Checked after the inner block, so it covers the scope's destructor as well as its constructor.
  EXPECT_TRUE(u.writes.empty());
}

}  // namespace
}  // namespace orn
