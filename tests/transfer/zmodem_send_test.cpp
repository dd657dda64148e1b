// The sender against a scripted receiver on the test machine: the
// receiver's headers arrive at chosen ticks, and what the sender streamed
// is split into frames.
#include <gtest/gtest.h>

#include <sstream>

#include "serial/serial_state.h"
#include "tests/transfer/zmodem_support.h"
#include "transfer/engines.h"
#include "transfer/run_transfer.h"
#include "transfer/transfer_state.h"

namespace orn::test::zmodem {
namespace {

struct Send : ZmodemTest {
  uint32_t t = 0;
  // The receiver's headers, one tick apart from now on.
  void answer(const Wire& w) { s.machine.line_in(w.bytes, t = std::max(t, now()) + 1); }
  void answer_hex(int type, uint32_t pos = 0) { answer(Wire{}.hex(type, pos)); }
  void receiver_init(uint8_t flags = 0) { answer(Wire{}.hex_flags(ZRINIT, flags)); }
  // ZRPOS 0 for the file, ZRINIT after its ZEOF.
  void take_file() {
    answer_hex(ZRPOS, 0);
    receiver_init();
  }
  void end() { answer_hex(ZFIN); }
  int run(const char* pattern) {
    return run_transfer(s.ctx, kProtoZmodem, true, {.name = pattern}).result ==
           TransferResult::kCompleted;
  }
  std::vector<Frame> subpackets() {
    std::vector<Frame> out;
    bool in_data = false;
    for (const Frame& f : frames_of(s.sent())) {
      if (f.header)
        in_data = f.type == ZDATA;
      else if (in_data)
        out.push_back(f);
    }
    return out;
  }
};

// A line that paces itself (a pty, a socket) is as fast as its ends,
// whatever its speed setting says.
TEST_F(Send, SubpacketLengthFollowsTheLineSpeed) {
  struct Case {
    uint32_t bps;
    bool paces_itself;
    size_t length;
  } cases[] = {{9600, false, 1024},    {2400, false, 512}, {1200, false, 256}, {300, false, 128},
               {1500000, false, 1024}, {1200, true, 1024}, {300, true, 1024}};
  write("data.bin", std::string(3000, 'd'));
  for (const Case& c : cases) {
    s.machine.clear_out();
    s.ctx.settings.speed_bps = c.bps;
    s.machine.line(0).holds = c.paces_itself;
    receiver_init();
    take_file();
    end();
    EXPECT_EQ(run("DATA.BIN"), 1);
    auto subs = subpackets();
    ASSERT_FALSE(subs.empty());
    size_t total = 0;
    for (size_t i = 0; i < subs.size(); ++i) {
      EXPECT_TRUE(subs[i].good);
      total += subs[i].data.size();
      if (i + 1 < subs.size()) {
        EXPECT_EQ(subs[i].data.size(), c.length) << c.bps;
        EXPECT_EQ(subs[i].end, ZCRCG) << c.bps;
      }
    }
    EXPECT_EQ(subs.back().end, ZCRCE);
    EXPECT_EQ(total, 3000u);
    std::string out = s.sent();
    EXPECT_EQ(out.substr(out.size() - 2), "OO");
  }
}

TEST_F(Send, FileOfWholeSubpacketsEndsWithAnEmptyOne) {
  s.ctx.settings.speed_bps = 9600;
  write("even.bin", std::string(2048, 'e'));
  receiver_init(CANFC32);
  take_file();
  end();
  EXPECT_EQ(run("even.bin"), 1);
  auto subs = subpackets();
  ASSERT_EQ(subs.size(), 3u);
  EXPECT_EQ(subs[2].data, "");
  EXPECT_EQ(subs[2].end, ZCRCE);
  // CRC-32 because the receiver can take it.
  auto hs = headers_of(s.sent());
  bool crc32_data = false;
  for (const Frame& f : hs) crc32_data |= f.type == ZDATA && f.kind == 'C';
  EXPECT_TRUE(crc32_data);
}

// Each ZFILE gives the file's name in its own case, its length, its own
// mode (as a regular file's, which receivers give the file) and what is
// left of the batch.
TEST_F(Send, BatchAnnouncesEachFilesModeAndWhatIsLeft) {
  write("a.dat", std::string(1000, 'a'));
  write("B.Dat", std::string(3000, 'b'));
  std::filesystem::permissions("a.dat", std::filesystem::perms(0640));
  std::filesystem::permissions("B.Dat", std::filesystem::perms(0755));
  receiver_init();
  take_file();
  take_file();
  end();
  EXPECT_EQ(run("*.DAT"), 1);
  std::vector<std::string> infos;
  bool next_is_info = false;
  for (const Frame& f : frames_of(s.sent())) {
    if (f.header) {
      next_is_info = f.type == ZFILE;
      continue;
    }
    if (!next_is_info) continue;
    std::string name = f.data.substr(0, f.data.find('\0'));
    std::string fields = f.data.substr(name.size() + 1);
    std::istringstream info(fields.substr(0, fields.find('\0')));
    // length, time (octal), mode (octal), serial, files left, bytes left
    std::string length, time, mode, serial, files, bytes;
    info >> length >> time >> mode >> serial >> files >> bytes;
    infos.push_back(name + " " + length + " " + mode + " " + files + " " + bytes);
    next_is_info = false;
  }
  EXPECT_EQ(infos,
            (std::vector<std::string>{"B.Dat 3000 100755 2 4000", "a.dat 1000 100640 1 1000"}));
}

TEST_F(Send, SkippedFileGoesOnWithTheNext) {
  write("a.dat", "first");
  write("b.dat", "second");
  receiver_init();
  answer_hex(ZSKIP);
  take_file();
  end();
  EXPECT_EQ(run("*.dat"), 1);
  int zfiles = 0;
  for (const Frame& f : headers_of(s.sent())) zfiles += f.type == ZFILE;
  EXPECT_EQ(zfiles, 2);
  auto subs = subpackets();
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_EQ(subs[0].data, "second");
}

// A receiver that holds the start of a file asks for the CRC-32 of that
// many bytes (0: all of them) before it resumes; the sender answers each,
// asks for the resume only when the settings say so, and then streams
// from the position asked.
TEST_F(Send, ResumeAnswersTheCrcOfTheStartAndGoesOnFromThePositionAsked) {
  const std::string body = "0123456789abcdefghij";
  write("res.bin", body);
  for (int ask : {0, 1}) {
    SCOPED_TRACE(ask);
    s.machine.clear_out();
    s.ctx.settings.zmodem_resume = static_cast<uint8_t>(ask);
    receiver_init();
    answer_hex(ZCRC, 7);
    answer_hex(ZCRC, 0);
    answer_hex(ZRPOS, 7);
    receiver_init();
    end();
    EXPECT_EQ(run("res.bin"), 1);
    std::vector<uint32_t> crcs;
    uint8_t zf0 = 0xFF;
    for (const Frame& f : headers_of(s.sent())) {
      if (f.type == ZCRC) crcs.push_back(f.pos());
      if (f.type == ZFILE) zf0 = f.h.b[ZF0];
    }
    EXPECT_EQ(crcs,
              (std::vector<uint32_t>{reference_crc32(body.substr(0, 7)), reference_crc32(body)}));
    EXPECT_EQ(zf0, ask ? ZCRESUM : 0);
    auto subs = subpackets();
    ASSERT_FALSE(subs.empty());
    EXPECT_EQ(subs[0].data, body.substr(7));
  }
}

TEST_F(Send, RepeatedRequestsForOnePlaceHalveTheSubpackets) {
  s.ctx.settings.speed_bps = 9600;
  write("r.bin", std::string(5000, 'r'));
  receiver_init();
  answer_hex(ZRPOS, 0);
  // Six more requests for 0: each restart's first subpacket (the one read
  // before, sent again) waits for an answer, and the answer asks for 0
  // again.  Then the receiver takes it, and the rest streams.
  for (int i = 0; i < 6; ++i) answer_hex(ZRPOS, 0);
  answer_hex(ZACK, 1024);
  receiver_init();
  end();
  EXPECT_EQ(run("r.bin"), 1);
  std::vector<size_t> waits, after;
  for (const Frame& f : subpackets()) {
    if (f.end == ZCRCW)
      waits.push_back(f.data.size());
    else if (waits.size() == 6)
      after.push_back(f.data.size());
  }
  EXPECT_EQ(waits, std::vector<size_t>(6, 1024));
  // 1024 + 7 x 512 + 392 = 5000.
  EXPECT_EQ(after, (std::vector<size_t>{512, 512, 512, 512, 512, 512, 512, 392}));
}

// Nothing to send: only the cancel goes out, and the user is told why.
TEST_F(Send, NothingToSendSaysWhy) {
  struct Case {
    const char* pattern;
    const char* why;
  } cases[] = {{"nothing*.xyz", "No files match"}, {"missing.bin", "File Not Found!"}};
  for (const Case& c : cases) {
    s.machine.clear_out();
    TransferOutcome out = run_transfer(s.ctx, kProtoZmodem, true, {.name = c.pattern});
    EXPECT_FALSE(out.done);
    EXPECT_EQ(out.note, c.why);
    EXPECT_STREQ(s.ctx.transfer.zmodem.text, c.why);
    EXPECT_EQ(s.sent(), std::string(10, '\x18') + std::string(10, '\x7F'));
  }
}

// While the stream runs, Esc or Ctrl-X sends the cancel and drops what the
// receiver still sends; a closed line ends the send at once, with nothing
// more sent.
TEST_F(Send, KeysCancelAndAClosedLineEndsTheStream) {
  write("big.bin", std::string(400000, 'b'));
  s.ctx.settings.speed_bps = 9600;
  for (const EndCase& c : kEndCases) {
    SCOPED_TRACE(c.what);
    s.machine.clear_out();
    // A 4096-byte buffer: the sender waits for its ZACK, which never comes.
    Header init;
    init.b[ZP1] = 0x10;
    answer(Wire{}.hex_header(ZRINIT, init));
    answer_hex(ZRPOS, 0);
    uint32_t at = t + 2;
    if (c.key) {
      s.machine.key(c.key, at);
      // The receiver's headers go on after the cancel; none of them may stay.
      for (uint32_t i = 1; i <= 4; ++i) s.machine.line_in(Wire{}.hex(ZRPOS, 0).bytes, at + 4 * i);
    } else {
      s.machine.line_close(at);
    }
    TransferOutcome out = run_transfer(s.ctx, kProtoZmodem, true, {.name = "big.bin"});
    EXPECT_EQ(out.result, TransferResult::kFailed);
    EXPECT_FALSE(out.done);
    EXPECT_STREQ(s.ctx.transfer.zmodem.text, c.message);
    std::string sent = s.sent();
    EXPECT_LT(sent.size(), 400000u);
    std::string cancel = std::string(10, '\x18') + std::string(10, '\x7F');
    bool cancelled = sent.size() >= 20 && sent.substr(sent.size() - 20) == cancel;
    EXPECT_EQ(cancelled, c.key != 0);
    EXPECT_EQ(s.ctx.serial.ring.count(), 0);
    if (!c.key) break;  // the line stays closed
  }
}

TEST_F(Send, CancelFromTheReceiverEndsTheSend) {
  write("c.bin", std::string(100000, 'c'));
  receiver_init();
  // The receiver's CANs are there when the stream begins.
  answer(Wire{}.hex(ZRPOS, 0).raw(std::string(8, '\x18')));
  EXPECT_EQ(run("c.bin"), 0);
  std::string out = s.sent();
  EXPECT_LT(out.size(), 100000u);
  EXPECT_EQ(out.substr(out.size() - 20), std::string(10, '\x18') + std::string(10, '\x7F'));
}

TEST_F(Send, SilentReceiverTimesOutOnThePathname) {
  write("t.bin", "x");
  uint32_t t0 = now();
  EXPECT_EQ(run("t.bin"), 0);
  EXPECT_EQ(now() - t0, 80u * 18 + 18);  // and a quiet second's drain
  EXPECT_STREQ(s.ctx.transfer.zmodem.text, "Timeout on pathname");
}

}  // namespace
}  // namespace orn::test::zmodem
