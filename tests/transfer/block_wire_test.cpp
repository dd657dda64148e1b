// The block reader that the XMODEM and YMODEM receivers share, handed the
// bytes after a block's first one: what each fault is called, that it is
// answered with one NAK and counted, and when a block is the last again.
#include "transfer/xmodem/block_wire.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/context.h"
#include "tests/transfer/protocol_peers.h"
#include "transfer/transfer_protocols.h"
#include "transfer/transfer_session.h"
#include "transfer/transfer_state.h"

namespace orn {
namespace {

using test::frame;
using xfer::BlockRead;
using xfer::BlockReceiver;

struct ReadCase {
  const char* name;
  bool crc;
  uint8_t expected;
  bool repeat_ok;
  std::string wire;  // a whole frame; its first byte is the caller's
  BlockRead result;
  const char* message;  // the field's text, or "" when nothing went wrong
};

std::string damaged(std::string f, size_t at) {
  f[at] = static_cast<char>(f[at] ^ 0x40);
  return f;
}

TEST(BlockReceiver, ReadsOneBlockAndNamesEachFault) {
  const std::string d128 = test::pattern_bytes(128), d1k = test::pattern_bytes(1024, 3);
  const std::string good = frame(5, d128), sum = frame(5, d128, false);
  const ReadCase cases[] = {
      {"crc block", true, 5, true, good, BlockRead::kGood, ""},
      {"checksum block", false, 5, true, sum, BlockRead::kGood, ""},
      {"large block", true, 5, true, frame(5, d1k), BlockRead::kGood, ""},
      {"the last block again", true, 5, true, frame(4, d128), BlockRead::kRepeat, ""},
      {"a repeat before any block", true, 5, false, frame(4, d128), BlockRead::kRetry,
       "Expected blocknum 5, got 4"},
      {"a repeat across the wrap", true, 0, true, frame(255, d128), BlockRead::kRepeat, ""},
      {"a block skipped", true, 5, true, frame(6, d128), BlockRead::kRetry,
       "Expected blocknum 5, got 6"},
      {"a bad complement", true, 5, true, good.substr(0, 2) + '\0' + good.substr(3),
       BlockRead::kRetry, "Expected ~blocknum 250, got 0"},
      {"damaged data", true, 5, true, damaged(good, 40), BlockRead::kRetry, "Expected crc"},
      {"damaged data, checksum", false, 5, true, damaged(sum, 40), BlockRead::kRetry,
       "Expected checksum"},
      {"nothing after the header", true, 5, true, good.substr(0, 1), BlockRead::kRetry,
       "Timeout block 7 during blocknum"},
      {"the number alone", true, 5, true, good.substr(0, 2), BlockRead::kRetry,
       "Timeout block 7 during ~blocknum"},
      {"short data", true, 5, true, good.substr(0, 100), BlockRead::kRetry,
       "Timeout data recv, char #97"},
      {"no crc", true, 5, true, good.substr(0, 131), BlockRead::kRetry, "Timeout crc hibyte"},
      {"half a crc", true, 5, true, good.substr(0, 132), BlockRead::kRetry, "Timeout crc lobyte"},
      {"no checksum", false, 5, true, sum.substr(0, 131), BlockRead::kRetry, "Timeout checksum"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Session s;
    s.open_line();
    TransferSession session(s.ctx, *transfer_protocol(kProtoXmodem), false);
    TransferMessage m;
    BlockReceiver r{.s = session, .m = m, .crc = c.crc, .count = 3, .expected = c.expected};
    s.machine.line_in(c.wire.substr(1));
    // The shown number is the caller's: XMODEM's does not wrap at 256.
    EXPECT_EQ(r.read_block(c.wire[0] == test::kStx ? 1024 : 128, 7, c.repeat_ok), c.result);
    const bool fault = c.result == BlockRead::kRetry;
    EXPECT_EQ(std::string(m.text).substr(0, std::string(c.message).size()), c.message);
    EXPECT_EQ(r.errors, fault ? 1 : 0);
    EXPECT_EQ(s.machine.line_out(), fault ? std::string(1, test::kNak) : "");
    if (!fault) {
      const std::string sent = c.wire.substr(3, c.wire[0] == test::kStx ? 1024 : 128);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data), sent.size()), sent);
    }
  }
}

// A fault is answered once the sender is quiet: what it still sends of
// the bad block is read and dropped first.
TEST(BlockReceiver, AFaultIsAnsweredAfterTheRestOfTheBlock) {
  test::Session s;
  s.open_line();
  TransferSession session(s.ctx, *transfer_protocol(kProtoYmodem), false);
  TransferMessage m;
  BlockReceiver r{.s = session, .m = m, .expected = 1};
  const std::string f = frame(2, test::pattern_bytes(128));
  s.machine.line_in(f.substr(1, 10));
  s.machine.line_in(f.substr(11), s.machine.tick_count() + 18);
  const uint32_t t0 = s.machine.tick_count();
  EXPECT_EQ(r.read_block(128, 1, true), BlockRead::kRetry);
  EXPECT_GE(s.machine.tick_count() - t0, 3u * 18);
  EXPECT_EQ(s.machine.line_out(), std::string(1, test::kNak));
  EXPECT_EQ(session.take_waiting(r.data, sizeof r.data), 0u);
}

}  // namespace
}  // namespace orn
