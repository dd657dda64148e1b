// The receiver against a scripted sender on the test machine.  The
// sender's frames arrive at chosen ticks; the receiver's answers are read
// back from the line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "serial/comm.h"
#include "serial/serial_state.h"
#include "tests/transfer/zmodem_support.h"
#include "transfer/engines.h"
#include "transfer/run_transfer.h"
#include "transfer/transfer_session.h"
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
    return run_transfer(s.ctx, kProtoZmodem, false, {.text = text}).result ==
           TransferResult::kCompleted;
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

// A taken name gets a renaming number; the sender's replace or append
// is honoured only when the settings allow it.
TEST_F(Receive, TakenNameGetsANewNameUnlessOverwriteIsAllowed) {
  struct Case {
    int allow;
    uint8_t zf1;
    std::string kept, renamed;  // keep.txt and keep-1.txt (the new name) after ("": none)
  } cases[] = {
      {0, 0, "old", "new data"}, {0, ZMCLOB, "old", "new data"}, {0, ZMAPND, "old", "new data"},
      {1, 0, "old", "new data"}, {1, ZMCLOB, "new data", ""},    {1, ZMAPND, "oldnew data", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.allow) + " " + std::to_string(c.zf1));
    std::filesystem::remove("keep-1.txt");
    write("keep.txt", "old");
    s.ctx.settings.allow_overwrite = static_cast<uint8_t>(c.allow);
    s.machine.clear_out();
    Wire w = one_file("keep.txt", "new data", c.zf1);
    finish(w, now() + 1);
    TransferOutcome out = run_transfer(s.ctx, kProtoZmodem, false, {});
    EXPECT_TRUE(out.done);
    EXPECT_EQ(read("keep.txt"), c.kept);
    EXPECT_EQ(std::filesystem::exists("keep-1.txt"), !c.renamed.empty());
    if (!c.renamed.empty()) {
      EXPECT_EQ(read("keep-1.txt"), c.renamed);
      EXPECT_EQ(out.note, "Saved as keep-1.txt");
      EXPECT_STREQ(s.ctx.transfer.zmodem.text, "Saved as keep-1.txt");
    }
  }
}

// A link planted under the name is never written through: without leave
// to overwrite the file takes another name; with it the file cannot be
// created, is skipped and the verdict says why.  What the link points at
// keeps its bytes, or is never made.
TEST_F(Receive, ALinkUnderTheNameIsNeverWrittenThrough) {
  for (int allow : {0, 1}) {
    for (bool target : {true, false}) {
      SCOPED_TRACE(std::string(target ? "a link to a file" : "a link to nothing") +
                   (allow ? ", overwrite allowed" : ""));
      std::filesystem::remove("target");
      std::filesystem::remove("keep.txt");
      std::filesystem::remove("keep-1.txt");
      if (target) write("target", "old");
      std::filesystem::create_symlink("target", "keep.txt");
      s.ctx.settings.allow_overwrite = static_cast<uint8_t>(allow);
      s.machine.clear_out();
      // A skipped file's data never comes: the sender goes on with ZFIN.
      Wire w = allow ? Wire{}.file("keep.txt", "8 0 100644", 0, ZMCLOB)
                     : one_file("keep.txt", "new data", ZMCLOB);
      finish(w, now() + 1);
      TransferOutcome out = run_transfer(s.ctx, kProtoZmodem, false, {});
      EXPECT_EQ(out.result, TransferResult::kCompleted);
      bool saw_skip = false;
      for (const Frame& f : headers_of(s.sent())) saw_skip |= f.type == ZSKIP;
      EXPECT_EQ(saw_skip, allow == 1);
      EXPECT_EQ(out.done, allow == 0);
      if (allow) {
        EXPECT_EQ(out.note, "a link, not followed: keep.txt not created");
      } else {
        EXPECT_EQ(read("keep-1.txt"), "new data");
      }
      EXPECT_EQ(std::filesystem::exists("target"), target);
      if (target) {
        EXPECT_EQ(read("target"), "old");
      }
    }
  }
}

// Text is stored with Linux line ends: CR LF becomes LF, also when a
// subpacket ends between the two; a bare CR stays; Ctrl-Z ends the text.
TEST_F(Receive, TextConversionWritesLinuxLineEnds) {
  struct Case {
    std::vector<std::string> subpackets;
    const char* stored;
  } cases[] = {
      {{"one\r\ntwo\r\n"}, "one\ntwo\n"}, {{"one\r", "\ntwo\r", "\n"}, "one\ntwo\n"},
      {{"lf\nonly\n"}, "lf\nonly\n"},     {{"bare\rcr\r\r\n"}, "bare\rcr\r\n"},
      {{"ends in cr\r"}, "ends in cr\r"}, {{"A\nB\x1A", "C"}, "A\nB"},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string name = "TEXT" + std::to_string(n++) + ".TXT";
    SCOPED_TRACE(c.stored);
    Wire w;
    uint32_t length = 0;
    for (const std::string& d : c.subpackets) length += static_cast<uint32_t>(d.size());
    w.file(name, std::to_string(length) + " 0 644");
    w.bin(ZDATA, 0);
    for (size_t i = 0; i < c.subpackets.size(); ++i)
      w.data(c.subpackets[i], i + 1 < c.subpackets.size() ? ZCRCG : ZCRCE);
    w.bin(ZEOF, length);
    finish(w, now() + 1);
    EXPECT_EQ(run(true), 1);
    EXPECT_EQ(read(name), c.stored);
  }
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
    std::string name = "T" + std::to_string(n++);
    Wire w;
    w.file(name, std::string("5 0 ") + c.mode, c.zf0);
    w.bin(ZDATA, 0).data("a\r\nb\n", ZCRCE).bin(ZEOF, 5);
    finish(w, now() + 1);
    EXPECT_EQ(run(c.text), 1);
    EXPECT_EQ(read(name), c.converted ? "a\nb\n" : "a\r\nb\n") << name;
  }
}

// Longer than a directory entry holds: cut, the extension kept.
const std::string kOverlong = std::string(300, 'L') + ".data";
const std::string kCutToFit = std::string(250, 'L') + ".data";

TEST_F(Receive, NamesStayInTheCurrentDirectory) {
  struct Case {
    const char* sent;
    const char* stored;  // "" when refused
  } cases[] = {
      {"src/lib/longname.text", "longname.text"},
      {"../../evil.sh", "evil.sh"},
      {"/etc/passwd", "passwd"},
      {"C:\\DOS\\AUTOEXEC.BAT", "AUTOEXEC.BAT"},
      {"LongFileName.data", "LongFileName.data"},
      {"`rm -rf ~`.sh", "`rm -rf ~`.sh"},
      {"My Report v2.bin", "My Report v2.bin"},
      {"r\xc3\xa9sum\xc3\xa9 (final).txt", "r\xc3\xa9sum\xc3\xa9 (final).txt"},
      {"notes[1].txt", "notes[1].txt"},
      {"bad\x1b[2J\xff.txt", "bad[2J_.txt"},
      {".bashrc", "bashrc"},
      {"verylongname", "verylongname"},
      {kOverlong.c_str(), kCutToFit.c_str()},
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

// The receiver answers each ZFIN the sender sends, and nothing else: a
// sender that has gone leaves a shell, which would take a ZFIN for a
// command.  It waits for "OO" a few seconds, as long as the sender stays
// after its ZFIN is answered, and not at all once the line has closed: a
// close then (a program line that ends with its sender) loses nothing.
TEST_F(Receive, ZfinAnsweredOnlyWhileTheSenderAsks) {
  struct Case {
    const char* what;
    std::string after;  // what the sender sends a second after its ZFIN
    bool closes;        // then the line closes
    int result, answers;
    uint32_t within;  // ticks the end takes at most
  } cases[] = {
      {"over and out", "OO", false, 1, 1, 2 * 18},
      {"over and out after noise", "\r\n\x11OO", false, 1, 1, 2 * 18},
      {"asked again", Wire{}.hex(ZFIN).bytes + "OO", false, 1, 2, 3 * 18},
      {"sender silent", "", false, 1, 1, 5 * 18},
      {"line closes", "", true, 1, 1, 3 * 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s.open_line();
    s.machine.clear_out();
    uint32_t t0 = now();
    s.machine.line_in(Wire{}.hex(ZFIN).bytes, t0 + 1);
    if (!c.after.empty()) s.machine.line_in(c.after, t0 + 18);
    if (c.closes) s.machine.line_close(t0 + 18);
    EXPECT_EQ(run(), c.result);
    EXPECT_LE(now() - t0, c.within);
    std::string out = s.sent();
    auto hs = headers_of(out);
    int zfins = 0;
    for (const Frame& f : hs) zfins += f.type == ZFIN;
    EXPECT_EQ(zfins, c.answers);
    // The last answer is the last thing sent.
    EXPECT_EQ(out.rfind("**\x18"
                        "B08"),
              out.rfind("**\x18"
                        "B"));
    EXPECT_EQ(out.find('*', out.rfind("**\x18"
                                      "B08") +
                                4),
              std::string::npos);
  }
}

// The sender's shell speaks once it has gone: its prompt after the "OO",
// or in its place when the sender's exit flush lost the "OO", is left for
// the terminal.  Nothing of the end's own bytes comes with it; without an
// "OO" the line end before the prompt cannot be told from a header's own.
TEST_F(Receive, TheShellsPromptAfterTheEndIsLeftForTheTerminal) {
  const std::string prompt = "\r\nuser@host:~$ ";
  struct Case {
    const char* what;
    std::string after;  // a second after the ZFIN
    std::string left;   // for the terminal
  } cases[] = {
      {"after the over and out", "OO" + prompt, prompt},
      {"after noise and the over and out", "\r\n\x11OO" + prompt, prompt},
      {"the over and out lost", "\x11" + prompt, prompt.substr(2)},
      // bash's prompt starts with its bracketed paste switch
      {"the over and out lost before an escape", "\x1b[?2004h$ ", "\x1b[?2004h$ "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s.open_line();
    uint32_t t0 = now();
    s.machine.line_in(Wire{}.hex(ZFIN).bytes, t0 + 1);
    s.machine.line_in(c.after, t0 + 18);
    EXPECT_EQ(run(), 1);
    std::string left;
    while (!s.ctx.serial.ring.empty()) left += static_cast<char>(s.ctx.serial.ring.pop());
    EXPECT_EQ(left, c.left);
  }
}

// Esc or Ctrl-X in the middle of a file sends the cancel, keeps the part
// received and drops what the sender still streams; a closed line ends
// the receive at once, with nothing sent.
TEST_F(Receive, KeysCancelAndAClosedLineEndsTheReceive) {
  const std::string cancel = std::string(10, '\x18') + std::string(10, '\x7F');
  for (const EndCase& c : kEndCases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("part.bin");
    s.machine.clear_out();
    Wire w;
    w.file("part.bin", "4000 0 644");
    w.bin(ZDATA, 0).data(std::string(1024, 'p'), ZCRCG);
    uint32_t at = now() + 5 * 18;
    s.machine.line_in(w.bytes, now() + 1);
    if (c.key) {
      s.machine.key(c.key, at);
      for (uint32_t i = 1; i <= 4; ++i) s.machine.line_in(std::string(300, 'q'), at + 3 * i);
    } else {
      s.machine.line_close(at);
    }
    TransferOutcome out = run_transfer(s.ctx, kProtoZmodem, false, {});
    EXPECT_EQ(out.result, TransferResult::kFailed);
    EXPECT_FALSE(out.done);
    // A cancel drains until the sender is quiet; a close ends it at once.
    EXPECT_LE(now() - at, c.key ? 3u * 18 : 18u);
    EXPECT_STREQ(s.ctx.transfer.zmodem.text, c.message);
    EXPECT_EQ(read("part.bin"), std::string(1024, 'p'));
    std::string sent = s.sent();
    EXPECT_EQ(sent.find(cancel) != std::string::npos, c.key != 0);
    EXPECT_EQ(s.ctx.serial.ring.count(), 0);
  }
}

// sz answers a cancel with its own cancel run and closes its subpacket;
// the shell's prompt follows at once.  The prompt is the terminal's, the
// rest is dropped, and a capture sees every byte once.
TEST_F(Receive, ACancelAtAShellPromptLeavesTheShellsTextForTheTerminal) {
  const std::string prompt = "\x1b[?2004huser@host:~$ ";
  Wire closed;
  closed.crc32 = true;
  closed.data(std::string(20, '\x18'), ZCRCE);
  struct Case {
    const char* what;
    std::string last;  // the sender's last bytes after its cancel run
    std::string left;
  } cases[] = {{"a prompt after the stream", closed.bytes + prompt, prompt},
               {"the stream alone", closed.bytes, ""},
               {"cut inside a subpacket", std::string(200, '\x93') + prompt, prompt},
               {"cut inside a subpacket of text", std::string(200, 't') + prompt, prompt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("PART.BIN");
    Wire w;
    w.crc32 = true;
    w.file("part.bin", "40000 0 644");
    w.bin(ZDATA, 0).data(std::string(1024, 'p'), ZCRCG);
    Wire flight;
    flight.crc32 = true;
    flight.data(std::string(1024, '\x18'), ZCRCG);
    std::string line = w.bytes,
                rest = flight.bytes + std::string(10, '\x18') + std::string(10, '\b') + c.last;
    uint32_t at = now() + 2 * 18;
    s.machine.line_in(line, now() + 1);
    s.machine.key(keys::kEsc, at);
    s.machine.line_in(rest, at + 3);
    std::string tapped;
    RxTap tap{[](void* arg, const uint8_t* d, size_t n) {
                static_cast<std::string*>(arg)->append(reinterpret_cast<const char*>(d), n);
              },
              &tapped};
    comm_add_tap(s.ctx, tap);
    TransferOutcome out = run_transfer(s.ctx, kProtoZmodem, false, {});
    EXPECT_EQ(out.ended, xfer::kCancelled);
    std::string left;
    while (!s.ctx.serial.ring.empty()) left += static_cast<char>(comm_read_byte(s.ctx));
    comm_remove_tap(s.ctx, tap);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(tapped, line + rest) << "every byte reaches a capture once";
  }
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
    TransferOutcome out = run_transfer(s.ctx, kProtoZmodem, false, {});
    EXPECT_EQ(out.result, TransferResult::kCompleted);
    comm_flush_input(s.ctx);
    while (kbd_key_ready(s.ctx)) kbd_get_key(s.ctx);
    bool refused_unasked =
        std::string(s.ctx.transfer.zmodem.text) == "Host command refused: too long";
    EXPECT_EQ(refused_unasked, !c.asked) << c.command;
    // Beside the verdict, so "Done." does not stand alone.
    EXPECT_EQ(out.note == "Host command refused: too long", !c.asked) << out.note;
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

// A subpacket whose CRC no longer matches its bytes.
std::string broken_subpacket(const std::string& d, uint8_t end) {
  Wire w;
  w.data(d, end);
  w.bytes[0] = static_cast<char>(w.bytes[0] ^ 0x01);
  return w.bytes;
}

std::vector<uint32_t> positions_asked(const std::string& sent) {
  std::vector<uint32_t> rpos;
  for (const Frame& f : headers_of(sent))
    if (f.type == ZRPOS) rpos.push_back(f.pos());
  return rpos;
}

// After a broken subpacket the sender goes on streaming until our ZRPOS
// reaches it: far more than the garbage allowance at 1200 bps, with a
// ZCRCW among it.  All of it is read past, and the one request stands.
TEST_F(Receive, DataInFlightAfterARequestIsReadPastWithoutAskingAgain) {
  s.ctx.settings.speed_bps = 1200;
  const std::string a(1024, 'a'), b(1024, 'b'), c(100, 'c');
  Wire w;
  w.file("flight.bin", "2148 0 644");
  w.bin(ZDATA, 0).data(a, ZCRCG);
  w.raw(broken_subpacket(b, ZCRCG));
  for (int i = 0; i < 8; ++i) w.data(std::string(1024, 'x'), ZCRCG);
  w.data(std::string(1024, 'y'), ZCRCW);
  s.machine.line_in(w.bytes, now() + 1);
  Wire resend;
  resend.bin(ZDATA, 1024).data(b, ZCRCG).data(c, ZCRCE).bin(ZEOF, 2148);
  finish(resend, now() + 4);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(read("flight.bin"), a + b + c);
  EXPECT_EQ(positions_asked(s.sent()), (std::vector<uint32_t>{0, 1024}));
}

// A ZNAK says our header arrived broken: it is asked again at once, and
// the sender's answer that follows is not taken for a subpacket.
TEST_F(Receive, ZnakIsAnsweredWithTheRequestAtOnce) {
  Wire w;
  w.file("nak.bin", "8 0 644");
  w.bin(ZDATA, 0).data("abcd", ZCRCW);
  s.machine.line_in(w.bytes, now() + 1);
  Wire nak;
  nak.hex(ZNAK);
  s.machine.line_in(nak.bytes, now() + 3);
  Wire resend;
  resend.bin(ZDATA, 4).data("efgh", ZCRCE).bin(ZEOF, 8);
  finish(resend, now() + 5);
  uint32_t start = now();
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(read("nak.bin"), "abcdefgh");
  EXPECT_EQ(positions_asked(s.sent()), (std::vector<uint32_t>{0, 4}));
  EXPECT_LT(now() - start, 3u * 18);
}

// The budget counts a position that fails again, not failures as such:
// one failure at each of many places costs nothing, a place that keeps
// failing ends the file as failed with what came before it kept.
TEST_F(Receive, TheBudgetCountsPlacesThatFailAgain) {
  struct Case {
    const char* what;
    int places;   // places that fail once, then arrive
    int repeats;  // then failures in a row at the next place
    bool done;
  } cases[] = {{"once at each of 30 places", 30, 0, true},
               {"12 times at one place", 1, 12, true},
               {"40 times at one place", 1, 40, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("budget.bin");
    s.machine.clear_out();
    std::string body;
    Wire w;
    w.file("budget.bin", "0 0 644");
    for (int i = 0; i < c.places; ++i) {
      std::string part(4, static_cast<char>('a' + i % 26));
      w.bin(ZDATA, static_cast<uint32_t>(body.size())).raw(broken_subpacket(part, ZCRCW));
      w.bin(ZDATA, static_cast<uint32_t>(body.size())).data(part, ZCRCW);
      body += part;
    }
    for (int i = 0; i < c.repeats; ++i)
      w.bin(ZDATA, static_cast<uint32_t>(body.size())).raw(broken_subpacket("tail", ZCRCW));
    w.bin(ZDATA, static_cast<uint32_t>(body.size())).data("tail", ZCRCE);
    w.bin(ZEOF, static_cast<uint32_t>(body.size() + 4));
    finish(w, now() + 1);
    TransferOutcome out = run_transfer(s.ctx, kProtoZmodem, false, {});
    EXPECT_EQ(out.done, c.done);
    EXPECT_EQ(read("budget.bin"), c.done ? body + "tail" : body);
  }
}

// Asked to resume by a sender that never gives the CRC of the part
// already here, the receiver cannot tell it is the same file: the part
// stays as it is and the file arrives whole under a new name.
TEST_F(Receive, ResumeWithoutTheSendersCrcKeepsThePartAndTakesANewName) {
  write("res.bin", "abc");
  Wire w;
  w.file("res.bin", "6 0 644", ZCRESUM);
  s.machine.line_in(w.bytes, now() + 1);
  Wire data;
  data.bin(ZDATA, 0).data("abcdef", ZCRCE).bin(ZEOF, 6);
  finish(data, now() + 12 * 18);
  TransferOutcome out = run_transfer(s.ctx, kProtoZmodem, false, {});
  EXPECT_TRUE(out.done);
  EXPECT_EQ(read("res.bin"), "abc");
  EXPECT_EQ(read("res-1.bin"), "abcdef");
  int asked = 0;
  for (const Frame& f : headers_of(s.sent())) asked += f.type == ZCRC && f.pos() == 3;
  EXPECT_GE(asked, 1);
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
