// The XMODEM engine against scripted peers on the test machine: block
// layout and padding, both check modes, retries after NAK and silence and
// their limits, a lost ACK, a damaged or misnumbered block, CAN CAN, Esc
// and Ctrl-X, a closed line, a receiver's banner, start-up failures, the
// noise a single bad byte makes, and a message field that tells the truth.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "core/context.h"
#include "platform/key_codes.h"
#include "tests/transfer/protocol_peers.h"
#include "transfer/engines.h"
#include "transfer/run_transfer.h"
#include "transfer/transfer_state.h"

namespace orn {
namespace {

using test::frame;
using test::MessageLog;
using test::padded;
using test::ReceivingPeer;
using test::SendingPeer;
using test::TransferSession;

// Two CANs are what ends a transfer in these cases. A lone CAN ahead of a block is taken for a bad
// header and costs one retry, as the "lone can before a block" case shows.
constexpr char kCanCan[] = "\x18\x18";
// How ORN stops a peer: a run of CANs that a receiver speaking ZMODEM too
// does not take for noise.
const std::string kCancel(8, '\x18');

// Needs a live TransferSession first: its constructor makes the scratch directory current, and
// out.bin is opened by relative name. The FILE stays the caller's, so it is closed here after the
// run. Any result but kCompleted comes back as 0, so a test that must tell a failure from a cancel
// calls run_transfer itself.
int send_file(TransferSession& s, const std::string& data, int block_size) {
  test::write_file("out.bin", data);
  std::FILE* f = std::fopen("out.bin", "rb");
  int r = run_transfer(s.ctx, kProtoXmodem, true, {.block_size = block_size, .file = f}).result ==
          TransferResult::kCompleted;
  std::fclose(f);
  return r;
}

// The mode is a parameter so that a test can hand over a stream that cannot be written. With "rb"
// the file must exist beforehand, or fopen returns null.
int receive_file(TransferSession& s, bool crc, const char* mode = "wb", bool quiet = false) {
  std::FILE* f = std::fopen("in.bin", mode);
  int r = run_transfer(s.ctx, kProtoXmodem, false, {.use_crc = crc, .file = f, .quiet = quiet})
              .result == TransferResult::kCompleted;
  // Closing flushes the stream's buffer, so a test that reads in.bin after this returns sees what
  // was stored.
  std::fclose(f);
  return r;
}

// The start byte chooses the check: 'C' asks for CRC, NAK for the checksum.
struct LayoutCase {
  size_t length;
  int block_size;
  char start;
  std::vector<size_t> sizes;  // of the blocks on the wire
};

TEST(XmodemSend, BlocksArePaddedWithNulsAndChecked) {
  // The block count is the length divided by the block size, rounded up. 300 bytes at 128 make
  // three blocks, 384 bytes with 84 of padding; 2100 at 1024 make three, 3072 with 972. An exact
  // fit such as 256 adds no empty block, and an empty file sends no block at all, just the EOT.
  const LayoutCase cases[] = {
      {300, 128, 'C', {128, 128, 128}},
      {300, 1024, 'C', {1024}},
      {300, 128, test::kNak, {128, 128, 128}},
      {256, 128, 'C', {128, 128}},
      {2100, 1024, test::kNak, {1024, 1024, 1024}},
      {0, 128, 'C', {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + "/" + std::to_string(c.block_size) + c.start);
    TransferSession s;
    const bool crc = c.start == 'C';
    ReceivingPeer peer(s, c.start, crc);
    const std::string data = test::pattern_bytes(c.length);
    EXPECT_EQ(send_file(s, data, c.block_size), 1);
    // This has to be an ASSERT: the loop below indexes c.sizes by the peer's block count and would
    // run past its end on a mismatch.
    ASSERT_EQ(peer.blocks.size(), c.sizes.size());
    std::string got;
    for (size_t i = 0; i < peer.blocks.size(); ++i) {
      EXPECT_EQ(peer.blocks[i].number, static_cast<int>(i + 1));
      EXPECT_EQ(peer.blocks[i].data.size(), c.sizes[i]);
      EXPECT_TRUE(peer.blocks[i].crc_ok);
      got += peer.blocks[i].data;
    }
    EXPECT_TRUE(got == padded(data, got.size()));
    EXPECT_EQ(peer.eots, 1);
    EXPECT_TRUE(peer.blocks_written_whole());
    // The panel counts bytes of the file, not of the wire: for 300 bytes it shows 300,
    // right-aligned in eight columns, though 384 or 1024 were sent.
    if (c.length > 0) {
      char bytes[24];
      std::snprintf(bytes, sizeof bytes, "%8zu", c.length);
      EXPECT_EQ(s.row(14).substr(45, 8), bytes);
    }
  }
}

struct RetryCase {
  const char* name;
  std::string first_answer;  // to the first sending of block 1
  int result;
  size_t blocks;  // blocks the peer saw
  const char* message;
};

TEST(XmodemSend, AnswersOtherThanAckRepeatTheBlockOrEnd) {
  // 200 bytes make two blocks of 128, so a repeat of the first gives three sendings. After CAN CAN
  // nothing more is sent, which leaves one.
  const RetryCase cases[] = {
      {"nak", "\x15", 1, 3, "Non-ACK after block 1: 0x15"},
      {"silence", "", 1, 3, "Timeout after block 1"},
      {"noise", "x", 1, 3, "Non-ACK after block 1: 0x78"},
      {"can can", kCanCan, 0, 1, "CAN after block 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransferSession s;
    ReceivingPeer peer(s, 'C', true);
    // The index counts sendings, not block numbers. Only the first sending of block 1 gets this
    // answer, so the repeat can succeed.
    peer.answer[0] = c.first_answer;
    // The log has to be in place before the transfer runs, since a recovered error's message is
    // gone from the field by the end.
    MessageLog log(s, s.ctx.transfer.xmodem);
    EXPECT_EQ(send_file(s, std::string(200, 'a'), 128), c.result);
    ASSERT_EQ(peer.blocks.size(), c.blocks);
    // The repeat must carry the same number and data as the first sending, as a receiver tells a
    // repeat from a new block by its number.
    if (c.blocks > 1) {
      EXPECT_EQ(peer.blocks[1].number, 1);
      EXPECT_EQ(peer.blocks[1].data, peer.blocks[0].data);
    }
    // A recovered error is not left behind a good transfer.
    if (c.result == 1) {
      EXPECT_TRUE(log.saw(c.message));
    }
    EXPECT_STREQ(s.ctx.transfer.xmodem.text, c.result == 1 ? "" : c.message);
  }
}

TEST(XmodemSend, EveryRetryHasALimit) {
  struct Case {
    const char* name;
    std::function<void(ReceivingPeer&)> setup;
    size_t blocks, eots;
    const char* message;
  };
  // Eleven means the first sending and ten repeats. "abc" fits one block, so all eleven are block
  // 1. Twenty NAKs are prepared, more than can be used, so it is the sender's limit that ends the
  // run and not the peer.
  const Case cases[] = {
      {"a block never acknowledged",
       [](ReceivingPeer& p) {
         for (size_t i = 0; i < 20; ++i) p.answer[i] = "\x15";
       },
       11, 0, "Maximum number or errors exceeded!"},
      {"an EOT never acknowledged", [](ReceivingPeer& p) { p.eot_answer = "\x15"; }, 1, 11,
       "No ACK on EOT!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransferSession s;
    ReceivingPeer peer(s, 'C', true);
    c.setup(peer);
    // The whole outcome is needed here for its note, which send_file would reduce to 0 or 1.
    TransferOutcome out = [&] {
      test::write_file("out.bin", "abc");
      std::FILE* f = std::fopen("out.bin", "rb");
      TransferOutcome o = run_transfer(s.ctx, kProtoXmodem, true, {.block_size = 128, .file = f});
      std::fclose(f);
      return o;
    }();
    EXPECT_EQ(out.result, TransferResult::kFailed);
    EXPECT_FALSE(out.done);
    EXPECT_EQ(peer.blocks.size(), c.blocks);
    EXPECT_EQ(peer.eots, static_cast<int>(c.eots));
    EXPECT_STREQ(s.ctx.transfer.xmodem.text, c.message);
    EXPECT_EQ(out.note, c.message);
    std::string sent = s.sent();
    EXPECT_EQ(sent.substr(sent.size() - 2), kCanCan);
  }
}

// What a receiver prints before its first 'C' or NAK arrives while ORN
// waits; a start letter inside it must not start the transfer.
TEST(XmodemSend, AReceiversBannerIsPassedOver) {
  // The true start byte is the last one. In the other names the 'C' is followed by a line end. The
  // third banner ends in NAK: if the 'C' of "A.C" were believed, the blocks would carry a CRC and
  // fail the peer's checksum test.
  const std::string banners[] = {
      "\nrx: ready to receive data.bin\r\nC",
      "\nrx: ready to receive PROG.C\r\nC",
      "rx: ready to receive A.C\r\n\x15",
  };
  for (const auto& banner : banners) {
    SCOPED_TRACE(banner);
    TransferSession s;
    const bool crc = banner.back() == 'C';
    // The peer gets 0 for its start byte because the banner fed in below brings its own.
    ReceivingPeer peer(s, 0, crc);
    s.machine.line_in(banner, s.machine.tick_count() + 9);
    const std::string data = test::pattern_bytes(300);
    EXPECT_EQ(send_file(s, data, 128), 1);
    ASSERT_EQ(peer.blocks.size(), 3u);
    for (const auto& b : peer.blocks) EXPECT_TRUE(b.crc_ok);
    EXPECT_EQ(peer.blocks[0].number, 1);
    EXPECT_STREQ(s.ctx.transfer.xmodem.text, "");
  }
}

struct StartCase {
  const char* name;
  bool crc_before;  // the previous transfer's mode
  std::string start;
  const char* message;
};

TEST(XmodemSend, StartUpFailuresSendOneCan) {
  // The message follows the mode left by the previous transfer, not what arrives: the stray 'x'
  // still ends in "No startup NAK".
  const StartCase cases[] = {
      {"silence after checksum", false, "", "No startup NAK"},
      {"silence after crc", true, "", "No startup 'C'"},
      {"noise only", false, "x", "No startup NAK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransferSession s;
    // send_file sets no check mode in its job, so this value stands in for what an earlier
    // transfer left.
    s.ctx.transfer.xmodem_use_crc = c.crc_before;
    uint32_t t0 = s.machine.tick_count();
    if (!c.start.empty()) s.machine.line_in(c.start, t0 + 18);
    EXPECT_EQ(send_file(s, "abc", 128), 0);
    EXPECT_EQ(s.sent(), "\x18");
    EXPECT_STREQ(s.ctx.transfer.xmodem.text, c.message);
    // 60 seconds at 18 ticks each, so the wait lasts at least 1080 ticks, and noise after one
    // second does not cut it short.
    EXPECT_GE(s.machine.tick_count() - t0, 60u * 18);
  }
}

// Makes a sender's script: blocks numbered from 1, the last padded to full size, then one EOT.
// Entry i holds block i + 1, so the faults set by index below hit the block after that number.
// Empty data gives the EOT alone.
std::vector<std::string> data_frames(const std::string& data, size_t size, bool crc = true) {
  std::vector<std::string> frames;
  for (size_t i = 0; i * size < data.size(); ++i)
    frames.push_back(
        frame(static_cast<int>(i + 1), padded(data.substr(i * size, size), size), crc));
  frames.push_back(std::string(1, test::kEot));
  return frames;
}

TEST(XmodemReceive, MixedBlockSizesInBothModes) {
  for (bool crc : {true, false}) {
    SCOPED_TRACE(crc ? "crc" : "checksum");
    TransferSession s;
    const std::string a = test::pattern_bytes(1024, 1), b = test::pattern_bytes(128, 2);
    SendingPeer peer(s, {frame(1, a, crc), frame(2, b, crc), std::string(1, test::kEot)});
    EXPECT_EQ(receive_file(s, crc), 1);
    EXPECT_EQ(test::read_file("in.bin"), a + b);
    // The start byte, ACK, ACK, and the EOT asked again before its ACK.
    EXPECT_EQ(s.sent(), std::string(1, crc ? 'C' : test::kNak) + "\x06\x06\x15\x06");
    // Two blocks and 1024 + 128 = 1152 bytes: the count must follow the size of the block
    // received, not assume one size for the whole file.
    EXPECT_EQ(s.row(14).substr(21, 6), "     2");
    EXPECT_EQ(s.row(14).substr(45, 8), "    1152");
  }
}

struct FaultCase {
  const char* name;
  std::function<void(SendingPeer&)> fault;
  const char* message;  // the message it leaves
};

// A single fault on the way costs a retry; the file arrives whole.
TEST(XmodemReceive, SingleFaultsAreRecovered) {
  const std::string data = test::pattern_bytes(128 * 4);
  // Index 1 is block 2. The skipped block carries the real third block, so storing it would show
  // as a hole in the file. The short block is cut to 100 bytes: three of header and 97 of data,
  // numbered 0 to 96, so the wait fails at char #97.
  const FaultCase cases[] = {
      {"damaged block", [](SendingPeer& p) { p.damage_once[1] = true; }, "Expected crc"},
      {"lost ack", [](SendingPeer& p) { p.lose_ack_once[1] = true; }, nullptr},
      {"block number skipped",
       [&](SendingPeer& p) { p.instead_once[1] = frame(3, data.substr(256, 128)); },
       "Expected blocknum 2, got 3"},
      {"bad complement",
       [&](SendingPeer& p) {
         std::string f = frame(2, data.substr(128, 128));
         // Byte 2 holds the complement of the block number in byte 1. For block 2 that is 255 - 2
         // = 253, the value the message expects.
         f[2] = 0;
         p.instead_once[1] = f;
       },
       "Expected ~blocknum 253, got 0"},
      {"lone eot", [](SendingPeer& p) { p.instead_once[2] = "\x04"; }, nullptr},
      {"lone can before a block",
       [&](SendingPeer& p) { p.instead_once[1] = "\x18" + frame(2, data.substr(128, 128)); },
       "Bad SOH block 2: 0x18"},
      {"noise for a header", [](SendingPeer& p) { p.instead_once[1] = "?"; },
       "Bad SOH block 2: 0x3f"},
      {"short block",
       [&](SendingPeer& p) { p.instead_once[1] = frame(2, data.substr(128, 128)).substr(0, 100); },
       "Timeout data recv, char #97"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransferSession s;
    SendingPeer peer(s, data_frames(data, 128));
    c.fault(peer);
    MessageLog log(s, s.ctx.transfer.xmodem);
    EXPECT_EQ(receive_file(s, true), 1);
    // Comparing the whole file also catches a block stored twice, which is the risk when an ACK is
    // lost and the sender repeats it.
    EXPECT_TRUE(test::read_file("in.bin") == data);
    if (c.message) {
      EXPECT_TRUE(log.saw(c.message));
    }
    // Recovered: the field is cleared at the end of the good file.
    EXPECT_STREQ(s.ctx.transfer.xmodem.text, "");
    EXPECT_EQ(s.row(18).substr(21, 32), std::string(32, ' '));
  }
}

TEST(XmodemReceive, ErrorRepliesWaitForTwoSecondsOfSilence) {
  TransferSession s;
  const std::string data = test::pattern_bytes(256);
  SendingPeer peer(s, data_frames(data, 128));
  peer.damage_once[0] = true;
  uint32_t nak_at = 0;
  // The peer works through this hook, so it is saved and called first in the new one. Without that
  // call the peer would never answer, and the replies counted after it would be stale.
  auto look = s.machine.on_wait;
  size_t naks = 0;
  uint32_t t0 = s.machine.tick_count();
  s.machine.on_wait = [&] {
    look();
    size_t n = std::count(peer.replies.begin(), peer.replies.end(), test::kNak);
    // Keeps the time of the first NAK alone. The receiver opens with 'C' in CRC mode, so that NAK
    // is the answer to the damaged block and not the start byte; the later one for the EOT is
    // ignored.
    if (n > naks && !nak_at) nak_at = s.machine.tick_count();
    naks = n;
  };
  EXPECT_EQ(receive_file(s, true), 1);
  EXPECT_GE(nak_at - t0, 2u * 18);
  EXPECT_TRUE(test::read_file("in.bin") == data);
}

TEST(XmodemReceive, PeerCanCanEndsAndKeepsWhatCame) {
  TransferSession s;
  const std::string data = test::pattern_bytes(128 * 3);
  SendingPeer peer(s, data_frames(data, 128));
  // Entry 2 stands in for block 3, so two blocks, 256 bytes, are already stored when the peer
  // gives up.
  peer.instead_once[2] = kCanCan;
  EXPECT_EQ(receive_file(s, true), 0);
  EXPECT_EQ(test::read_file("in.bin"), data.substr(0, 256));
  EXPECT_STREQ(s.ctx.transfer.xmodem.text, "CAN block 3");
  // A cancel that came from the peer is not answered with CANs.
  EXPECT_EQ(peer.replies.find(test::kCan), std::string::npos);
}

TEST(XmodemReceive, SilentSenderIsAskedAgainEveryTwelveSecondsUntilCtrlX) {
  TransferSession s;
  SendingPeer peer(s, {});
  // Asks go out at 0, 216, 432 and 648 ticks. The key falls just after 657, well before the next
  // ask at 864, hence four 'C's.
  s.later(12 * 18 * 3 + 9);
  s.press({keys::kCtrlX});
  EXPECT_EQ(receive_file(s, true), 0);
  EXPECT_EQ(s.sent(), std::string("CCCC") + kCancel);
  EXPECT_STREQ(s.ctx.transfer.xmodem.text, "Cancelled");
}

TEST(XmodemReceive, ASenderSilentForElevenAsksIsGivenUp) {
  TransferSession s;
  SendingPeer peer(s, {});
  TransferOutcome out = [&] {
    std::FILE* f = std::fopen("in.bin", "wb");
    TransferOutcome o = run_transfer(s.ctx, kProtoXmodem, false, {.use_crc = true, .file = f});
    std::fclose(f);
    return o;
  }();
  EXPECT_EQ(out.result, TransferResult::kFailed);
  // Twelve 'C's: the opening ask and eleven repeats. No key is pressed, so the receiver ends the
  // wait by itself and still sends the cancel.
  EXPECT_EQ(s.sent(), std::string(12, 'C') + kCancel);
  EXPECT_STREQ(s.ctx.transfer.xmodem.text, "Maximum number or errors exceeded!");
}

TEST(XmodemReceive, WriteErrorCancelsAndSaysWhy) {
  TransferSession s;
  // Creates the file so that opening it with "rb" succeeds. Writing to a read-only stream then
  // fails with EBADF, whose text opens the message expected below.
  test::write_file("in.bin", "");
  SendingPeer peer(s, data_frames(std::string(128, 'z'), 128));
  EXPECT_EQ(receive_file(s, true, "rb"), 0);
  // The sender's EOT, sent for the ACK, crosses the cancel and is answered
  // with it again: a sender at its EOT reads no CAN.
  EXPECT_EQ(s.sent(), std::string("C\x06") + kCancel + kCancel);
  EXPECT_STREQ(s.ctx.transfer.xmodem.text, "Bad file descriptor: file not stored");
}

TEST(XmodemReceive, NothingIsDrawnForAQuietJob) {
  TransferSession s;
  std::string before = s.screen();
  const std::string data = test::pattern_bytes(256);
  SendingPeer peer(s, data_frames(data, 128));
  // The damaged block forces an error and a retry, so the unchanged screen covers the message
  // field as well as the counters.
  peer.damage_once[0] = true;
  EXPECT_EQ(receive_file(s, true, "wb", true), 1);
  EXPECT_TRUE(test::read_file("in.bin") == data);
  EXPECT_EQ(s.screen(), before);
  EXPECT_FALSE(s.ctx.transfer.panel_quiet) << "the next transfer shows its panel";
}

}  // namespace
}  // namespace orn

namespace orn {
namespace {

// A receive cancelled before any block came leaves no empty file behind;
// one with part of the file keeps that part.
TEST(XmodemReceive, ACancelBeforeAnyBlockLeavesNoEmptyFile) {
  struct Case {
    const char* name;
    bool one_block;  // a block arrives before the key
    bool kept;
  } cases[] = {{"nothing came", false, false}, {"a block came", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TransferSession s;
    test::SendingPeer peer(s, c.one_block
                                  ? std::vector<std::string>{test::frame(1, std::string(128, 'a'))}
                                  : std::vector<std::string>{});
    // 15 seconds in, past the first repeated ask at 12. In the second case the block is long
    // stored by then, and as the script holds no EOT the receiver is still waiting for more.
    s.machine.key(keys::kCtrlX, s.machine.tick_count() + 18 * 15);
    // The job gives a name and no FILE, so creating in.bin, and leaving none behind when nothing
    // came, is up to the transfer and not the test.
    TransferOutcome out = run_transfer(s.ctx, kProtoXmodem, false, {.name = "in.bin"});
    EXPECT_FALSE(out.done);
    EXPECT_EQ(std::filesystem::exists(s.dir.file("in.bin")), c.kept);
  }
}

}  // namespace
}  // namespace orn
