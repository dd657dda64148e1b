// The one read every engine waits in: what ends it and how soon, and the
// drain after a cancel.  On the test machine's clock, so "soon" is counted
// in ticks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "serial/serial_state.h"
#include "tests/support/fixture.h"
#include "transfer/transfer_protocols.h"
#include "transfer/transfer_session.h"

namespace orn {
namespace {

// Schedules keys, line bytes and a close at ticks counted from t0, then lets a blocking read or
// drain run through them on the simulated clock. The schedule has to be set before the call, since
// nothing else runs until it returns. What the call returned and how far the clock moved are then
// compared, at 18 ticks to the second.
struct EndCase {
  const char* name;
  KeyCode key;        // typed at tick 5 (0: none)
  bool close;         // the line closes at tick 5
  bool drop_carrier;  // the carrier drops at tick 5
  int want;
};

TEST(TransferRead, EndsOnTheUsersKeysAndALostLineWithinASecond) {
  const EndCase cases[] = {
      {"Esc", keys::kEsc, false, false, xfer::kCancelled},
      {"Ctrl-X", keys::kCtrlX, false, false, xfer::kCancelled},
      {"another key is dropped", 0x1E61, false, false, xfer::kTimeout},
      {"the line closes", 0, true, false, xfer::kLineClosed},
      {"the carrier drops", 0, false, true, xfer::kLineClosed},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::Session s;
    s.open_line();
    uint32_t t0 = s.machine.tick_count();
    if (c.key) s.machine.key(c.key, t0 + 5);
    if (c.close) s.machine.line_close(t0 + 5);
    TransferSession t(s.ctx, *transfer_protocol(kProtoZmodem), false);
    // A carrier drop is not scheduled like a key or a close, so this hook makes it while read()
    // waits. It tests >= because a wait need not stop exactly at tick 5.
    s.machine.on_wait = [&] {
      if (c.drop_carrier && s.machine.tick_count() >= t0 + 5) s.machine.line().dcd_line = false;
    };
    EXPECT_EQ(t.read(10 * 18), c.want);
    // The dropped key must leave the full 180 ticks to run; the other events, at tick 5, must end
    // the read by tick 23.
    uint32_t took = s.machine.tick_count() - t0;
    if (c.want == xfer::kTimeout)
      EXPECT_GE(took, 10u * 18);
    else
      EXPECT_LE(took, 5u + 18) << "ended within a second";
    EXPECT_EQ(t.ended(), c.want == xfer::kTimeout ? 0 : c.want) << "and stays ended";
  }
}

TEST(TransferRead, BytesBeforeTheCloseAreReadFirst) {
  test::Session s;
  s.open_line();
  uint32_t t0 = s.machine.tick_count();
  s.machine.line_in("ab", t0 + 2);
  s.machine.line_close(t0 + 3);
  TransferSession t(s.ctx, *transfer_protocol(kProtoZmodem), false);
  EXPECT_EQ(t.read(18), 'a');
  EXPECT_EQ(t.read(18), 'b');
  EXPECT_EQ(t.read(18), xfer::kLineClosed);
}

TEST(TransferRead, TheDrainDropsTheRestOfAStreamUntilTheLineIsQuiet) {
  test::Session s;
  s.open_line();
  uint32_t t0 = s.machine.tick_count();
  // The bursts start 5 ticks apart, from t0+1 to t0+46, so no gap between their starts reaches the
  // 18 quiet ticks the drain looks for.
  for (int i = 0; i < 10; ++i) s.machine.line_in(std::string(500, 'x'), t0 + 1 + i * 5);
  s.machine.line_in("after", t0 + 100);
  TransferSession t(s.ctx, *transfer_protocol(kProtoZmodem), false);
  t.drain(18, 180);
  EXPECT_LT(s.machine.tick_count() - t0, 100u);
  EXPECT_EQ(t.read(200), 'a') << "what comes after a quiet second is the terminal's again";
}

}  // namespace
}  // namespace orn

namespace orn {
namespace {

// Every file of a batch that took another name is told, not the last one
// alone: the names while they fit the message field, else how many.
TEST(TransferNote, EveryRenameIsTold) {
  struct Case {
    const char* name;
    std::vector<std::string> renames;
    std::string note;
  } cases[] = {
      {"one", {"a-1.bin"}, "Saved as a-1.bin"},
      {"two that fit", {"a-1.bin", "b-1.bin"}, "Saved as a-1.bin, b-1.bin"},
      {"three that do not",
       {"alpha-1.bin", "beta-1.bin", "gamma-1.bin"},
       "3 renamed, last gamma-1.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Session s;
    s.open_line();
    TransferSession t(s.ctx, *transfer_protocol(kProtoZmodem), false);
    for (const std::string& r : c.renames) t.renamed(r);
    EXPECT_EQ(t.note(), c.note);
    EXPECT_EQ(t.renames(), c.renames);
  }
}

}  // namespace
}  // namespace orn
