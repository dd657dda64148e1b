// The receive ring, its thresholds and the flow control in both directions.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "serial/comm_wait.h"
#include "serial/line_scope.h"
#include "serial/serial_state.h"
#include "tests/support/line_session.h"

namespace orn {
namespace {

using test::LineSession;

std::string drain(Context& ctx) {
  std::string s;
  while (ctx.serial.ring.count() > 0) s += static_cast<char>(comm_read_byte(ctx));
  return s;
}

struct FilterCase {
  uint8_t level;
  bool raw;
  std::string in, out;
  bool utf8 = false;  // a UTF-8 host keeps bit 7 at every level
};

TEST(ReceiveFilter, NulAndBit7ByLevel) {
  const FilterCase cases[] = {
      {200, false, std::string("a\0b\xE9", 4), "ab\xE9"},
      {100, false, std::string("a\0b\xE9", 4), "abi"},
      {52, false, std::string("\xC1\0", 2), "A"},
      {100, true, std::string("a\0\xE9", 3), std::string("a\0\xE9", 3)},
      {100, false, std::string("\xC3\xA9\0", 3), "\xC3\xA9", true},
      {52, false, std::string("\xC3\xA9", 2), "\xC3\xA9", true},
  };
  for (const FilterCase& c : cases) {
    LineSession s;
    s.ctx.settings.terminal_level = c.level;
    s.ctx.serial.rx_raw = c.raw;
    s.ctx.settings.utf8 = c.utf8;
    s.open_line();
    s.receive(c.in);
    EXPECT_EQ(drain(s.ctx), c.out)
        << "level " << int(c.level) << " raw " << c.raw << " utf8 " << c.utf8;
  }
}

TEST(ReceiveFlow, XoffAtThresholdOnceAndXonOnceBelowRelease) {
  LineSession s;
  s.open_line();
  s.receive(std::string(2999, 'x'));
  EXPECT_EQ(s.sent(), "");
  s.receive("y");
  EXPECT_EQ(s.sent(), "\x13");
  EXPECT_TRUE(s.ctx.serial.rx_throttled);
  s.receive(std::string(500, 'z'));
  EXPECT_EQ(s.sent(), "\x13") << "no second XOFF before the release";
  while (s.ctx.serial.ring.count() > 1000) comm_read_byte(s.ctx);
  EXPECT_EQ(s.sent(), "\x13");
  comm_read_byte(s.ctx);  // 999 left
  EXPECT_EQ(s.sent(), "\x13\x11");
  drain(s.ctx);
  EXPECT_EQ(s.sent(), "\x13\x11") << "exactly one XON";
}

TEST(ReceiveFlow, CtsModeDropsAndRaisesRts) {
  LineSession s;
  s.ctx.settings.flow_cts = 1;
  s.open_line();
  Uart8250& u = *s.machine.uart(0);
  EXPECT_EQ(u.mcr(), 0x0B);
  s.receive(std::string(3000, 'x'));
  EXPECT_EQ(u.mcr(), 0x09) << "RTS off at the threshold";
  EXPECT_EQ(s.sent(), "") << "no XOFF byte with hardware flow control";
  while (s.ctx.serial.ring.count() >= 1000) comm_read_byte(s.ctx);
  EXPECT_EQ(u.mcr(), 0x0B);
}

// The ring never drops a byte: what does not fit waits on the line.
TEST(ReceiveFlow, FullRingLosesNothing) {
  LineSession s;
  s.open_line();
  std::string in;
  for (int i = 0; i < 9000; ++i) in += static_cast<char>('A' + i % 26);
  s.machine.line_in(in);
  s.machine.poll();
  EXPECT_EQ(s.ctx.serial.ring.count(), kRingSize);
  std::string got;
  while (got.size() < in.size()) {
    got += drain(s.ctx);
    s.machine.poll();
  }
  EXPECT_EQ(got, in);
}

// A pty or socket waits by itself while its bytes are not read: the ring
// stops one short of the XOFF mark and the rest waits in the line, so no
// XOFF and no XON are ever sent, and nothing is lost.  Runs taken per
// interrupt are filtered like single bytes.
TEST(ReceiveFlow, AHeldLineStopsShortOfTheXoffMarkAndLosesNothing) {
  LineSession s;
  s.ctx.settings.terminal_level = 100;
  s.machine.line(0).holds = true;
  s.open_line();
  std::string in, want;
  for (int i = 0; i < 9000; ++i) {
    char c = i % 97 == 0 ? '\0' : static_cast<char>((i % 3 ? 'A' : 0xC1) + i % 26);
    in += c;
    if (c) want += static_cast<char>(c & 0x7F);
  }
  s.machine.line_in(in);
  s.machine.poll();
  EXPECT_EQ(s.ctx.serial.ring.count(), kRingStop - 1);
  std::string got;
  for (int round = 0; round < 100 && got.size() < want.size(); ++round) {
    got += drain(s.ctx);
    s.machine.poll();
    EXPECT_LT(s.ctx.serial.ring.count(), kRingStop);
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(s.sent(), "");
  EXPECT_FALSE(s.ctx.serial.rx_throttled);
}

// While a transfer runs, a line that waits by itself is read into the
// ring's whole store and never stopped; a serial device keeps its 4000
// bytes and its XOFF at 3000; outside a transfer a waiting line keeps
// stopping short of the XOFF mark.
TEST(ReceiveFlow, OnlyATransfersSelfPacedLineFillsTheWholeStore) {
  struct Case {
    bool holds, transfer;
    int most;  // the most the ring may hold
    bool xoff;
  } cases[] = {
      {true, true, kRingStore, false},
      {false, true, kRingSize, true},
      {true, false, kRingStop - 1, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "holds " << k.holds << " transfer " << k.transfer);
    LineSession s;
    s.machine.line(0).holds = k.holds;
    s.open_line();
    std::optional<ScopedBulkReceive> bulk;
    if (k.transfer) bulk.emplace(s.ctx);
    std::string in;
    for (int i = 0; i < 3 * kRingStore; ++i) in += static_cast<char>('A' + i % 26);
    s.machine.line_in(in);
    int peak = 0;
    for (int i = 0; i < 64; ++i) {
      s.machine.poll();
      peak = std::max(peak, s.ctx.serial.ring.count());
    }
    EXPECT_LE(peak, k.most);
    if (k.most > kRingSize) {
      EXPECT_GT(peak, kRingStore / 2) << "reads go on past 4000";
    }
    EXPECT_EQ(s.sent() == "\x13", k.xoff) << s.sent();
    std::string got;
    for (int round = 0; round < 1000 && got.size() < in.size(); ++round) {
      got += drain(s.ctx);
      s.machine.poll();
    }
    EXPECT_EQ(got, in) << "nothing lost, nothing out of order";
  }
}

// A transfer's store is filled again only once half of it is free, so the
// line is read in large pieces rather than a packet's worth at a time.
TEST(ReceiveFlow, ATransfersStoreRefillsOnceHalfIsFree) {
  LineSession s;
  s.machine.line(0).holds = true;
  s.open_line();
  ScopedBulkReceive bulk(s.ctx);
  s.machine.line_in(std::string(3 * kRingStore, 'z'));
  for (int i = 0; i < 64; ++i) s.machine.poll();
  RxRing& ring = s.ctx.serial.ring;
  ASSERT_GT(ring.count(), kRingStore / 2);
  while (ring.count() > kRingStore / 2 + 1) comm_read_byte(s.ctx);
  int before = ring.count();
  s.machine.poll();
  EXPECT_EQ(ring.count(), before) << "more than half full: not read";
  comm_read_byte(s.ctx);
  comm_read_byte(s.ctx);
  s.machine.poll();
  EXPECT_GT(ring.count(), before) << "half free: read again";
}

enum HoldStep { kToolHolds, kToolLets, kRingFills, kRingDrains, kHostXoff };

// A line in either flow mode; `signals` spells what the host was told so
// far: "s" a stop (XOFF, or RTS down), "g" a go (XON, RTS up).
struct HoldRig {
  LineSession s;
  bool cts;
  size_t first;
  explicit HoldRig(bool cts_flow) : cts(cts_flow) {
    s.ctx.settings.flow_cts = cts;
    s.open_line();
    first = s.machine.line().modem.size();
  }
  void step(HoldStep k) {
    if (k == kToolHolds) comm_hold_host(s.ctx, kHoldTool);
    if (k == kToolLets) comm_release_host(s.ctx, kHoldTool);
    if (k == kRingFills) s.receive(std::string(kRingStop, 'x'));
    if (k == kRingDrains) drain(s.ctx);
    if (k == kHostXoff) s.ctx.serial.tx_held = 1;
  }
  std::string signals() {
    std::string out;
    if (!cts) {
      for (char b : s.sent()) out += b == '\x13' ? 's' : b == '\x11' ? 'g' : '?';
      return out;
    }
    const std::vector<ModemChange>& modem = s.machine.line().modem;
    bool rts = true;
    for (size_t i = first; i < modem.size(); rts = modem[i++].rts)
      if (modem[i].rts != rts) out += modem[i].rts ? 'g' : 's';
    return out;
  }
};

// The ring and a tool hold the host each for itself: a second hold sends
// nothing, and only the last release lets the host go, so neither undoes
// the other.
TEST(HostHolds, OnlyTheLastReleaseLetsTheHostGo) {
  struct Case {
    const char* name;
    std::vector<HoldStep> steps;
    std::vector<std::string> signals;  // after each step
  } cases[] = {
      {"a tool alone", {kToolHolds, kToolLets}, {"s", "sg"}},
      {"the ring fills inside a tool's hold",
       {kToolHolds, kRingFills, kToolLets, kRingDrains},
       {"s", "s", "s", "sg"}},
      {"a tool holds inside the ring's hold",
       {kRingFills, kToolHolds, kRingDrains, kToolLets},
       {"s", "s", "s", "sg"}},
      {"holding twice stops once",
       {kToolHolds, kToolHolds, kToolLets, kToolLets},
       {"s", "s", "sg", "sg"}},
      {"letting go unheld sends nothing", {kToolLets}, {""}},
      {"the host's own XOFF holds neither", {kHostXoff, kToolHolds, kToolLets}, {"", "s", "sg"}},
  };
  for (bool cts : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (cts ? ", cts" : ", xon/xoff"));
      HoldRig rig(cts);
      for (size_t i = 0; i < c.steps.size(); ++i) {
        rig.step(c.steps[i]);
        EXPECT_EQ(rig.signals(), c.signals[i]) << "after step " << i;
      }
    }
  }
}

TEST(Transmit, HeldOutputQueuesAndReleases) {
  LineSession s;
  s.open_line();
  comm_send_byte(s.ctx, 256);
  EXPECT_EQ(s.sent(), "") << "256 with an empty queue sends nothing";
  s.ctx.serial.tx_held = 1;
  comm_send_string(s.ctx, "abc");
  EXPECT_EQ(s.sent(), "");
  // The ring's own XOFF and XON pass the hold; typed bytes wait behind it.
  s.receive(std::string(3000, 'x'));
  drain(s.ctx);
  EXPECT_EQ(s.sent(), "\x13\x11") << "ORN's flow control bypasses the hold";
  s.ctx.serial.tx_held = 0;
  comm_send_byte(s.ctx, 256);
  EXPECT_EQ(s.sent(),
            "\x13\x11"
            "abc");
}

TEST(Transmit, QueueHoldsAtMost128) {
  LineSession s;
  s.open_line();
  s.ctx.serial.tx_held = 1;
  for (int i = 0; i < 200; ++i) comm_send_byte(s.ctx, 'a');
  s.ctx.serial.tx_held = 0;
  comm_send_byte(s.ctx, 'b');
  EXPECT_EQ(s.sent(), std::string(128, 'a') + "b");
}

TEST(Transmit, CtsAbsentDropsTheByte) {
  LineSession s;
  s.ctx.settings.flow_cts = 1;
  s.machine.line().cts_line = false;
  s.open_line();
  EXPECT_EQ(s.ctx.serial.cts_ready, 0);
  comm_send_byte(s.ctx, 'q');
  EXPECT_EQ(s.sent(), "");
  // CTS comes back: the modem-status interrupt sets cts_ready.
  s.machine.line().cts_line = true;
  s.machine.poll();
  EXPECT_EQ(s.ctx.serial.cts_ready, 1);
  comm_send_byte(s.ctx, 'r');
  EXPECT_EQ(s.sent(), "r");
}

TEST(WaitByte, ReturnsAtOnceOrTimesOutAfter54Ticks) {
  LineSession s;
  s.open_line();
  s.receive("k");
  long waits = s.machine.waits;
  EXPECT_EQ(comm_wait_byte(s.ctx), 'k');
  EXPECT_EQ(s.machine.waits, waits) << "data waiting: no wait at all";
  uint32_t t0 = s.machine.tick_count();
  s.machine.line_in("z", t0 + 200);  // keeps the script alive past the limit
  EXPECT_EQ(comm_wait_byte(s.ctx), kNoByte);
  EXPECT_EQ(s.machine.tick_count() - t0, 54u);
  s.machine.line_in("late", t0 + 60);
  EXPECT_EQ(comm_wait_byte(s.ctx), 'l');
}

// A byte the ring holds is taken at once by every read that may wait,
// without a look at the clock: the terminal reads each byte of an escape
// sequence so.
TEST(WaitByte, AByteWaitingCostsNoLookAtTheClock) {
  struct Case {
    const char* read;
    int (*get)(Context&);
  } cases[] = {
      {"comm_wait_byte", [](Context& c) { return comm_wait_byte(c); }},
      {"comm_get_byte", [](Context& c) { return comm_get_byte(c, 18); }},
      {"comm_get_byte_or_key", [](Context& c) { return comm_get_byte_or_key(c, 18); }},
      {"comm_get_byte_until", [](Context& c) { return comm_get_byte_until(c, kForever); }},
  };
  for (const Case& c : cases) {
    LineSession s;
    s.open_line();
    s.receive("ab");
    s.machine.key(keys::kEsc);
    long reads = s.machine.clock_reads, waits = s.machine.waits;
    EXPECT_EQ(c.get(s.ctx), 'a') << c.read << ": the byte comes before the key";
    EXPECT_EQ(c.get(s.ctx), 'b') << c.read;
    EXPECT_EQ(s.machine.clock_reads, reads) << c.read;
    EXPECT_EQ(s.machine.waits, waits) << c.read;
  }
}

TEST(WaitByte, ByteArrivingJustInTime) {
  LineSession s;
  s.open_line();
  uint32_t t0 = s.machine.tick_count();
  s.machine.line_in("q", t0 + 53);
  EXPECT_EQ(comm_wait_byte(s.ctx), 'q');
}

TEST(Hangup, FlushesUnlessTheCallerKeepsReading) {
  for (int script : {0, 1}) {
    LineSession s;
    s.open_line();
    s.ctx.online = 1;
    s.receive("CONNECT");
    comm_hangup(s.ctx, script != 0);
    EXPECT_EQ(s.ctx.online, 0);
    EXPECT_EQ(s.ctx.serial.ring.count(), script ? 7 : 0);
  }
}

}  // namespace
}  // namespace orn
