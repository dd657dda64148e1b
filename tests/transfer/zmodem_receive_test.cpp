// The receiver against a scripted sender on the test machine.  The
// sender's frames arrive at chosen ticks; the receiver's answers are read
// back from the line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "serial/comm.h"
#include "tests/transfer/zmodem_support.h"
#include "transfer/engines.h"
#include "transfer/run_transfer.h"
#include "transfer/transfer_state.h"
#include "ui/screen.h"

namespace orn::test::zmodem {
namespace {

struct Receive : ZmodemTest {
  // The sender's end: ZFIN, then "OO" a second later (the receiver
  // discards what it has before answering ZFIN).
  void finish(Wire& w, uint32_t at) {
    w.hex(ZFIN);
    s.machine.line_in(w.bytes, at);
    s.machine.line_in("OO", at + 18);
  }
  // One file sent whole: ZFILE, its data, ZEOF.
  static Wire one_file(const std::string& name, const std::string& body, uint8_t zf1 = 0,
                       const std::string& info = "") {
    Wire w;
    w.file(name, info.empty() ? std::to_string(body.size()) + " 14220000000 100644" : info, 0, zf1);
    w.bin(ZDATA, 0);
    size_t at = 0;
    while (body.size() - at > 1024) {
      w.data(body.substr(at, 1024), ZCRCG);
      at += 1024;
    }
    w.data(body.substr(at), ZCRCE);
    w.bin(ZEOF, static_cast<uint32_t>(body.size()));
    return w;
  }
  int run(bool text = false) {
    return run_transfer(s.ctx, kProtoZmodem, false, {.text = text}).result;
  }
};

TEST_F(Receive, BinaryFileArrivesWithItsTime) {
  std::string body;
  for (int i = 0; i < 3000; ++i) body += static_cast<char>(i * 7);
  Wire w = one_file("dir/sub/data.bin", body);
  finish(w, now() + 2);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(read("data.bin"), body);
  struct stat st {};
  ASSERT_EQ(stat("data.bin", &st), 0);
  EXPECT_EQ(st.st_mtime, 014220000000);
  auto hs = headers_of(s.sent());
  ASSERT_GE(hs.size(), 4u);
  EXPECT_EQ(hs[0].type, ZRINIT);
  EXPECT_EQ(hs[0].h.b[ZF0], 0x27);
  EXPECT_EQ(hs[0].pos() & 0xFFFFFF, 0u);  // buffer 0: stream freely
  EXPECT_EQ(hs[1].type, ZRPOS);
  EXPECT_EQ(hs[1].pos(), 0u);
  EXPECT_EQ(hs.back().type, ZFIN);
}

TEST_F(Receive, ExistingFileSkippedUnlessClobberAsked) {
  struct Case {
    uint8_t zf1;
    std::string want;
    bool skipped;
  } cases[] = {{0, "old", true}, {ZMCLOB, "new data", false}};
  for (const Case& c : cases) {
    write("keep.txt", "old");
    s.machine.clear_out();
    Wire w;
    w.file("keep.txt", "8 0 100644", 0, c.zf1);
    // A skipped file's data never comes: the sender goes on with ZFIN.
    Wire rest;
    if (!c.skipped) rest.bin(ZDATA, 0).data("new data", ZCRCE).bin(ZEOF, 8);
    s.machine.line_in(w.bytes + rest.bytes, now() + 1);
    Wire end;
    finish(end, now() + 3);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(read("keep.txt"), c.want);
    bool saw_skip = false;
    for (const Frame& f : headers_of(s.sent())) saw_skip |= f.type == ZSKIP;
    EXPECT_EQ(saw_skip, c.skipped);
  }
}

// A link planted under the name is skipped, clobbering or not: what it
// points at keeps its bytes, or is never made.
TEST_F(Receive, ALinkUnderTheNameIsSkipped) {
  for (uint8_t zf1 : {uint8_t{0}, uint8_t{ZMCLOB}}) {
    for (bool target : {true, false}) {
      SCOPED_TRACE(std::string(target ? "a link to a file" : "a link to nothing") +
                   (zf1 ? ", clobber" : ""));
      std::filesystem::remove("target");
      std::filesystem::remove("keep.txt");
      if (target) write("target", "old");
      std::filesystem::create_symlink("target", "keep.txt");
      s.machine.clear_out();
      Wire w;
      w.file("keep.txt", "8 0 100644", 0, zf1);
      s.machine.line_in(w.bytes, now() + 1);
      Wire end;
      finish(end, now() + 3);
      EXPECT_EQ(run(), 1);
      bool saw_skip = false;
      for (const Frame& f : headers_of(s.sent())) saw_skip |= f.type == ZSKIP;
      EXPECT_TRUE(saw_skip);
      EXPECT_EQ(std::filesystem::exists("target"), target);
      if (target) {
        EXPECT_EQ(read("target"), "old");
      }
    }
  }
}

TEST_F(Receive, TextConversionEndsAtCtrlZ) {
  Wire w;
  w.file("notes.txt", "5 0 644");
  w.bin(ZDATA, 0).data("A\nB\x1A", ZCRCG).data("C", ZCRCE).bin(ZEOF, 5);
  finish(w, now() + 1);
  EXPECT_EQ(run(true), 1);
  EXPECT_EQ(read("notes.txt"), "A\r\nB");
}

TEST_F(Receive, TextRequestAndSenderOptions) {
  struct Case {
    bool text;
    uint8_t zf0;
    const char* mode;
    bool converted;
  } cases[] = {
      {true, 0, "644", true},      {false, 0, "644", false},   {false, ZCNL, "100644", true},
      {true, ZCBIN, "644", false}, {true, 0, "100644", false},  // a Unix sender's mode means binary
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string name = "t" + std::to_string(n++);
    Wire w;
    w.file(name, std::string("5 0 ") + c.mode, c.zf0);
    w.bin(ZDATA, 0).data("a\r\nb\n", ZCRCE).bin(ZEOF, 5);
    finish(w, now() + 1);
    EXPECT_EQ(run(c.text), 1);
    EXPECT_EQ(read(name), c.converted ? "a\r\nb\r\n" : "a\r\nb\n") << name;
  }
}

TEST_F(Receive, NamesStayInTheCurrentDirectory) {
  struct Case {
    const char* sent;
    const char* stored;  // "" when refused
  } cases[] = {
      {"src/lib/longname.text", "longname.tex"},
      {"../../evil.sh", "evil.sh"},
      {"/etc/passwd", "passwd"},
      {"C:\\DOS\\AUTOEXEC.BAT", "AUTOEXEC.BAT"},
      {"verylongname", "verylong"},
      {"..", ""},
      {"dir/", ""},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    std::filesystem::current_path(dir);
    s.machine.clear_out();
    Wire w;
    w.file(c.sent, "2 0 644");
    if (*c.stored) w.bin(ZDATA, 0).data("hi", ZCRCE).bin(ZEOF, 2);
    finish(w, now() + 1);
    EXPECT_EQ(run(), 1) << c.sent;
    std::vector<std::string> found;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir))
      found.push_back(e.path().filename().string());
    if (*c.stored) {
      EXPECT_EQ(found, std::vector<std::string>{c.stored}) << c.sent;
      EXPECT_EQ(read(c.stored), "hi");
    } else {
      EXPECT_TRUE(found.empty()) << c.sent;
    }
  }
}

TEST_F(Receive, WrongPositionGetsAttentionAndOwnPosition) {
  Wire w;
  // ZSINIT with an attention string, then a file whose first ZDATA is
  // at the wrong place, as after a lost subpacket.
  w.bin(ZSINIT, 0).data(std::string("\x03", 1), ZCRCW);
  w.file("f.bin", "4 0 644");
  s.machine.line_in(w.bytes, now() + 1);
  Wire data;
  data.bin(ZDATA, 100).data("xx", ZCRCE);
  s.machine.line_in(data.bytes, now() + 3);
  Wire good;
  good.bin(ZDATA, 0).data("abcd", ZCRCE).bin(ZEOF, 4);
  finish(good, now() + 6);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(read("f.bin"), "abcd");
  std::string out = s.sent();
  auto hs = headers_of(out);
  int rpos = 0;
  for (const Frame& f : hs)
    if (f.type == ZRPOS) {
      EXPECT_EQ(f.pos(), 0u);
      ++rpos;
    }
  EXPECT_EQ(rpos, 2);
  EXPECT_NE(out.find('\x03'), std::string::npos);
  bool acked_zsinit = false;
  for (const Frame& f : hs) acked_zsinit |= f.type == ZACK && f.pos() == 1;
  EXPECT_TRUE(acked_zsinit);
}

TEST_F(Receive, EndWithoutOverAndOutStillSucceeds) {
  Wire w;
  w.hex(ZFIN);
  s.machine.line_in(w.bytes, now() + 1);
  uint32_t t0 = now();
  EXPECT_EQ(run(), 1);
  int zfins = 0;
  for (const Frame& f : headers_of(s.sent())) zfins += f.type == ZFIN;
  EXPECT_EQ(zfins, 3);
  EXPECT_GE(now() - t0, 3u * 10 * 18);
}

TEST_F(Receive, CtrlXInDataCancelsAndKeepsThePart) {
  Wire w;
  w.file("part.bin", "4000 0 644");
  w.bin(ZDATA, 0).data(std::string(1024, 'p'), ZCRCG);
  s.machine.line_in(w.bytes, now() + 1);
  s.machine.key(keys::kCtrlX, now() + 5 * 18);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(read("part.bin"), std::string(1024, 'p'));
  std::string out = s.sent();
  EXPECT_NE(out.find(std::string(10, '\x18') + std::string(10, '\x7F')), std::string::npos);
}

TEST_F(Receive, NoSenderGivesUpAfterFiveOffers) {
  EXPECT_EQ(run(), 0);
  int offers = 0;
  for (const Frame& f : headers_of(s.sent())) offers += f.type == ZRINIT;
  EXPECT_EQ(offers, 5);
}

TEST_F(Receive, RefusedCommandRunsNothing) {
  // Refused by the user, or too long to be shown whole in the question.
  struct Case {
    std::string command;
    bool asked;
  } cases[] = {{"touch ran", true}, {"touch ran; echo and a lot more", false}};
  for (const Case& c : cases) {
    s.machine.clear_out();
    Wire w;
    w.bin_flags(ZCOMMAND, 0).data(c.command + std::string(1, '\0'), ZCRCW);
    s.machine.line_in(w.bytes, now() + 1);
    s.ctx.transfer.zmodem.text[0] = 0;
    s.machine.key(0x314E, now() + 2);  // 'n'
    Wire end;
    end.hex(ZFIN);
    s.machine.line_in(end.bytes, now() + 40);
    s.machine.line_in("OO", now() + 60);
    EXPECT_EQ(run(), 1);
    comm_flush_input(s.ctx);
    while (kbd_key_ready(s.ctx)) kbd_get_key(s.ctx);
    bool refused_unasked =
        std::string(s.ctx.transfer.zmodem.text) == "Host command refused: too long";
    EXPECT_EQ(refused_unasked, !c.asked) << c.command;
    EXPECT_FALSE(std::filesystem::exists("ran"));
    bool compl_refused = false;
    for (const Frame& f : headers_of(s.sent())) compl_refused |= f.type == ZCOMPL && f.pos() == 1;
    EXPECT_TRUE(compl_refused);
  }
}

TEST_F(Receive, ErrorsRepairedByZrposUntilTheBudgetIsSpent) {
  Wire w;
  w.file("e.bin", "8 0 644");
  w.bin(ZDATA, 0).data("abcd", ZCRCG);
  std::string broken = w.bytes;
  Wire tail;
  tail.data("efgh", ZCRCE);
  std::string bad = tail.bytes;
  bad[1] ^= 0x01;  // 'f' becomes 'g': the CRC no longer matches
  s.machine.line_in(broken + bad, now() + 1);
  Wire resend;
  resend.bin(ZDATA, 4).data("efgh", ZCRCE).bin(ZEOF, 8);
  finish(resend, now() + 4);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(read("e.bin"), "abcdefgh");
  std::vector<uint32_t> rpos;
  for (const Frame& f : headers_of(s.sent()))
    if (f.type == ZRPOS) rpos.push_back(f.pos());
  EXPECT_EQ(rpos, (std::vector<uint32_t>{0, 4}));
}

TEST_F(Receive, StreamStartingBehindGivesOnlyTheMissingBytes) {
  // Two ZRPOS for one place make a sender start over twice; the second
  // stream begins behind what the first one already brought.
  Wire w;
  w.file("twice.bin", "8 0 644");
  w.bin(ZDATA, 0).data("abcd", ZCRCW);
  w.bin(ZDATA, 0).data("abcdef", ZCRCW);
  w.bin(ZDATA, 6).data("gh", ZCRCE).bin(ZEOF, 8);
  finish(w, now() + 1);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(read("twice.bin"), "abcdefgh");
  std::vector<uint32_t> acks, rpos;
  for (const Frame& f : headers_of(s.sent())) {
    if (f.type == ZACK) acks.push_back(f.pos());
    if (f.type == ZRPOS) rpos.push_back(f.pos());
  }
  EXPECT_EQ(acks, (std::vector<uint32_t>{4, 6}));
  EXPECT_EQ(rpos, (std::vector<uint32_t>{0}));
}

TEST_F(Receive, AllowedCommandRunsNowOrAfterTheLineIsBack) {
  // Without ZCACK1 the command runs before ZCOMPL, whose position is its
  // status; with it, ZCOMPL says 0 and the command runs after the line
  // is put back to the user's format.
  s.ctx.settings.word_length_code = 2;  // 7 data bits
  s.ctx.settings.parity_code = 3;
  comm_setup_line(s.ctx);
  for (uint8_t zf0 : {uint8_t{0}, ZCACK1}) {
    s.machine.clear_out();
    s.machine.commands.clear();
    uint16_t word_when_run = 0;
    s.machine.on_command = [&](const std::string&) {
      word_when_run = s.ctx.settings.word_length_code;
      return 7;
    };
    Wire w;
    w.bin_flags(ZCOMMAND, zf0).data(std::string("!ls\0", 4), ZCRCW);
    s.machine.line_in(w.bytes, now() + 1);
    s.machine.key(0x1579, now() + 2);  // 'y'
    Wire end;
    end.hex(ZFIN);
    s.machine.line_in(end.bytes, now() + 40);
    s.machine.line_in("OO", now() + 60);
    EXPECT_EQ(run(), 1);
    ASSERT_EQ(s.machine.commands.size(), 1u);
    EXPECT_EQ(s.machine.commands[0].command, "ls");
    EXPECT_EQ(word_when_run, zf0 ? 2 : 3);
    uint32_t status = 99;
    for (const Frame& f : headers_of(s.sent()))
      if (f.type == ZCOMPL) status = f.pos();
    EXPECT_EQ(status, zf0 ? 0u : 7u);
  }
}

}  // namespace
}  // namespace orn::test::zmodem
