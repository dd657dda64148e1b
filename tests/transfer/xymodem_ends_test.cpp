// How the XMODEM and YMODEM engines end, both ways: Esc and Ctrl-X cancel
// (CAN CAN to the peer, whatever it still sends dropped, "Cancelled"), and
// a closed line ends the transfer at once ("Line Closed"), and a file the
// disk cannot hold is never acknowledged as whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/context.h"
#include "serial/serial_state.h"
#include "tests/support/full_disk.h"
#include "tests/transfer/protocol_peers.h"
#include "transfer/engines.h"
#include "transfer/run_transfer.h"
#include "transfer/transfer_session.h"
#include "transfer/transfer_state.h"

namespace orn {
namespace {

using test::frame;
using test::padded;
using test::ReceivingPeer;
using test::SendingPeer;
using test::TransferSession;

// One engine, one direction, with a peer that stops answering part way.
struct Direction {
  const char* name;
  int protocol;
  bool sending;
};

const Direction kDirections[] = {
    {"xmodem send", kProtoXmodem, true},
    {"xmodem receive", kProtoXmodem, false},
    {"ymodem send", kProtoYmodem, true},
    {"ymodem receive", kProtoYmodem, false},
};

// Keeps the peer alive for the run; it goes silent after the first block.
std::shared_ptr<void> silent_peer(TransferSession& s, const Direction& d) {
  if (d.sending) {
    test::write_file("out.bin", test::pattern_bytes(3000));
    auto p = std::make_shared<ReceivingPeer>(s, 'C', true);
    p->batch = d.protocol == kProtoYmodem;
    p->answer[d.protocol == kProtoYmodem ? 1 : 0] = "";
    return p;
  }
  std::vector<std::string> frames;
  if (d.protocol == kProtoYmodem)
    frames.push_back(frame(0, padded(std::string("in.bin\0003000 0", 14), 128)));
  frames.push_back(frame(1, std::string(1024, 'd')));
  frames.push_back(frame(2, std::string(1024, 'e')));
  auto p = std::make_shared<SendingPeer>(s, frames);
  p->stop_after = frames.size() - 1;
  return p;
}

TransferOutcome run(TransferSession& s, const Direction& d) {
  std::FILE* f = d.protocol == kProtoXmodem
                     ? std::fopen(d.sending ? "out.bin" : "in.bin", d.sending ? "rb" : "wb")
                     : nullptr;
  TransferJob job{.name = "out.bin", .block_size = 1024, .use_crc = true, .file = f};
  TransferOutcome out = run_transfer(s.ctx, d.protocol, d.sending, job);
  if (f) std::fclose(f);
  return out;
}

const char* message(TransferSession& s, const Direction& d) {
  return d.protocol == kProtoXmodem ? s.ctx.transfer.xmodem.text : s.ctx.transfer.ymodem.text;
}

TEST(XYmodemEnds, EscAndCtrlXCancelAndDropThePeersStream) {
  for (const Direction& d : kDirections) {
    for (KeyCode key : {keys::kEsc, keys::kCtrlX}) {
      SCOPED_TRACE(std::string(d.name) + (key == keys::kEsc ? " esc" : " ctrl-x"));
      TransferSession s;
      auto peer = silent_peer(s, d);
      uint32_t at = s.machine.tick_count() + 3 * 18;
      s.machine.key(key, at);
      // The peer's stream goes on a little after the key.
      s.machine.line_in(std::string(600, 'z'), at + 2);
      TransferOutcome out = run(s, d);
      EXPECT_EQ(out.result, TransferResult::kFailed);
      EXPECT_FALSE(out.done);
      EXPECT_EQ(out.ended, xfer::kCancelled);
      std::string sent = s.sent();
      EXPECT_EQ(sent.substr(sent.size() - 2), "\x18\x18");
      EXPECT_TRUE(s.ctx.serial.ring.empty()) << "the peer's bytes would reach the terminal";
      EXPECT_STREQ(message(s, d), "Cancelled");
    }
  }
}

// The peer gone, its shell's prompt comes after the rest of a block: the
// prompt is the terminal's, the block is not.
TEST(XYmodemEnds, ACancelAtAShellPromptLeavesThePromptForTheTerminal) {
  for (const Direction& d : kDirections) {
    SCOPED_TRACE(d.name);
    TransferSession s;
    auto peer = silent_peer(s, d);
    uint32_t at = s.machine.tick_count() + 3 * 18;
    s.machine.key(keys::kEsc, at);
    s.machine.line_in(std::string(300, 'z') + "\x01\xfe\x07\x93" + "\r\nuser@host:~$ ", at + 2);
    TransferOutcome out = run(s, d);
    EXPECT_EQ(out.ended, xfer::kCancelled);
    std::string left;
    while (!s.ctx.serial.ring.empty()) left += static_cast<char>(s.ctx.serial.ring.pop());
    EXPECT_EQ(left, "\r\nuser@host:~$ ");
  }
}

TEST(XYmodemEnds, AClosedLineEndsAtOnce) {
  for (const Direction& d : kDirections) {
    SCOPED_TRACE(d.name);
    TransferSession s;
    auto peer = silent_peer(s, d);
    uint32_t at = s.machine.tick_count() + 3 * 18;
    s.machine.line_close(at);
    TransferOutcome out = run(s, d);
    EXPECT_EQ(out.result, TransferResult::kFailed);
    EXPECT_EQ(out.ended, xfer::kLineClosed);
    EXPECT_LE(s.machine.tick_count() - at, 18u);
    EXPECT_STREQ(message(s, d), "Line Closed");
  }
}

// The last of a small file waits in the file's buffer until the end: when
// the disk cannot take it, the receive fails and the sender is cancelled
// instead of seeing its end acknowledged.
TEST(XYmodemEnds, AFileTheDiskCannotHoldFailsAndTheSenderIsCancelled) {
  std::string block0 = std::string("a.bin") + '\0' + "3 0";
  block0.resize(128, '\0');
  const std::string eot(1, test::kEot);
  struct Case {
    const char* name;
    int protocol;
    TransferJob job;
    std::vector<std::string> frames;
  } cases[] = {
      {"xmodem", kProtoXmodem, {.name = "a.bin"}, {frame(1, padded("abc", 128)), eot}},
      {"ymodem",
       kProtoYmodem,
       {},
       {frame(0, block0), frame(1, padded("abc", 128)), eot, frame(0, std::string(128, '\0'))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::FullDisk disk;
    if (!disk.ok()) GTEST_SKIP() << "mounting a small tmpfs needs root";
    TransferSession s;
    ASSERT_EQ(::chdir(disk.dir.c_str()), 0);
    disk.fill();
    SendingPeer peer(s, c.frames);
    TransferOutcome out = run_transfer(s.ctx, c.protocol, false, c.job);
    EXPECT_EQ(out.result, TransferResult::kFailed);
    EXPECT_FALSE(out.done);
    std::string sent = s.sent();
    EXPECT_EQ(sent.substr(sent.size() - 2), "\x18\x18") << testing::PrintToString(sent);
    EXPECT_EQ(sent.find("\x06\x06\x15\x06"), std::string::npos) << "the end was acknowledged";
  }
}

// A receiver at a shell that throws its last ACK away as it exits: once
// every block was acknowledged, the prompt in the EOT's answer says it has
// gone.  The file went whole; one more EOT would be a Ctrl-D to the shell.
TEST(XYmodemEnds, AnXmodemSendEndsWellWhenAShellAnswersItsEot) {
  const std::string prompt = "\r\nuser@host:~$ ";
  struct Case {
    const char* name;
    std::vector<std::string> eot_answers;
  } cases[] = {
      {"the prompt at once", {prompt}},
      {"a NAK, then the prompt", {std::string(1, test::kNak), prompt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TransferSession s;
    test::write_file("out.bin", test::pattern_bytes(3000));
    ReceivingPeer peer(s, 'C', true);
    peer.eot_answers = c.eot_answers;
    TransferOutcome out = run_transfer(s.ctx, kProtoXmodem, true, {.name = "out.bin"});
    EXPECT_TRUE(out.done) << out.note;
    EXPECT_EQ(peer.eots, static_cast<int>(c.eot_answers.size())) << "an EOT went to the shell";
    std::string left;
    while (!s.ctx.serial.ring.empty()) left += static_cast<char>(s.ctx.serial.ring.pop());
    EXPECT_EQ(left, prompt);
  }
}

// rb leaves once it has acknowledged the empty block 0, and its exit flush
// may throw that ACK away: its shell's prompt in the ACK's place ends the
// batch well, stays for the terminal, and no block goes into the shell.
TEST(XYmodemEnds, AYmodemBatchEndsWellWhenAShellAnswersItsLastBlock) {
  const std::string prompt = "\r\nuser@host:~$ ";
  TransferSession s;
  test::write_file("one.bin", test::pattern_bytes(100));
  ReceivingPeer peer(s, 'C', true);
  peer.batch = true;
  peer.answer[2] = prompt;  // block 0, the data block, then the empty block 0
  TransferOutcome out = run_transfer(s.ctx, kProtoYmodem, true, {.name = "one.bin"});
  EXPECT_TRUE(out.done) << out.note;
  EXPECT_EQ(peer.blocks.size(), 3u) << "a block went to the shell";
  std::string left;
  while (!s.ctx.serial.ring.empty()) left += static_cast<char>(s.ctx.serial.ring.pop());
  EXPECT_EQ(left, prompt);
}

// A receiver as lrzsz's: a CAN where a block's header should be, with no
// CAN before it, is taken for a bad header: the rest of what waits is
// thrown away and the block asked for again after its ten-second
// time-out; a second CAN in a row stops it.  It ACKs every whole block and asks with 'C' at the
// start; the user's Esc comes while it takes in the fourth.
class PurgingReceiver {
 public:
  explicit PurgingReceiver(TransferSession& s) : s_(s) {
    s_.ctx.serial.rx_raw = 1;
    s_.machine.on_wait = [this] { look(); };
  }
  bool stopped = false;

 private:
  void look() {
    if (!started_) {
      s_.machine.line_in("C");
      started_ = true;
    }
    std::string out = s_.machine.line_out();
    buf_ += out.substr(seen_);
    seen_ = out.size();
    while (!buf_.empty() && !stopped) {
      char c = buf_[0];
      if (c == test::kCan) {
        if (last_can_) {
          stopped = true;
          return;
        }
        last_can_ = true;
        buf_.clear();  // the purge, then the block asked for after its time-out
        s_.machine.line_in(std::string(1, test::kNak), s_.machine.tick_count() + 10 * 18);
        return;
      }
      last_can_ = false;
      size_t n = 3 + (c == test::kStx ? 1024 : 128) + 2;
      if (c == test::kEot) n = 1;
      if (buf_.size() < n) return;
      bool block0 = c != test::kEot && buf_[1] == 0;  // a batch's header: 'C' follows
      buf_.erase(0, n);
      if (block0) {
        s_.machine.line_in(std::string(1, test::kAck) + "C");
        continue;
      }
      if (++blocks_ == 4) {
        s_.machine.key(keys::kEsc, s_.machine.tick_count());
        continue;
      }
      s_.machine.line_in(std::string(1, test::kAck));
    }
  }
  TransferSession& s_;
  std::string buf_;
  size_t seen_ = 0;
  int blocks_ = 0;
  bool started_ = false, last_can_ = false;
};

// Esc in a send: one run of CANs only makes such a receiver ask again;
// the second, after it has thrown its input away, stops it.
TEST(XYmodemEnds, EscInASendStopsAReceiverThatPurgesItsInput) {
  for (int protocol : {kProtoXmodem, kProtoYmodem}) {
    SCOPED_TRACE(protocol == kProtoXmodem ? "xmodem" : "ymodem");
    TransferSession s;
    test::write_file("big.bin", test::pattern_bytes(200000));
    PurgingReceiver peer(s);
    TransferOutcome out = run_transfer(s.ctx, protocol, true, {.name = "big.bin"});
    EXPECT_EQ(out.ended, xfer::kCancelled);
    EXPECT_TRUE(peer.stopped) << "the receiver still waits for a block";
  }
}

}  // namespace
}  // namespace orn
