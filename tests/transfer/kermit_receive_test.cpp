// The Kermit receiver against a scripted sender on the test machine.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <optional>
#include <set>

#include "platform/file_status.h"
#include "platform/key_codes.h"
#include "serial/serial_state.h"
#include "tests/transfer/kermit_peer.h"
#include "transfer/transfer_session.h"
#include "transfer/transfer_state.h"

namespace orn::test {
namespace {

using Packets = std::vector<std::pair<char, std::string>>;

// S, F name, the data in D packets of `chunk` bytes, Z, B.
Packets batch(const std::string& name, const std::string& bytes, size_t chunk = 40,
              const std::string& init = peer_init()) {
  Packets p{{'S', init}, {'F', name}};
  for (size_t i = 0; i < bytes.size(); i += chunk)
    p.push_back({'D', peer_binary_field(bytes.substr(i, chunk))});
  p.push_back({'Z', ""});
  p.push_back({'B', ""});
  return p;
}

std::string every_byte_value(int rounds) {
  std::string s;
  for (int r = 0; r < rounds; ++r)
    for (int i = 0; i < 256; ++i) s += static_cast<char>((i * 7 + r) & 0xFF);
  return s;
}

struct Receive : KermitPeerSession {
  PeerSender peer;
  TransferOutcome run_all(int mode = 4) {
    s.machine.env.push_back({"KERMIT_DIR", dir});
    peer.start(*this);
    return outcome(mode);
  }
  int run(int mode = 4) { return run_all(mode).result == TransferResult::kCompleted; }
  std::vector<const SeenPacket*> of_type(char t) const {
    std::vector<const SeenPacket*> v;
    for (const SeenPacket& p : seen)
      if (p.type == t) v.push_back(&p);
    return v;
  }
};

TEST(KermitReceive, EveryByteValueArrivesWithEachCheckType) {
  for (char chkt : {'1', '2', '3'}) {
    SCOPED_TRACE(chkt);
    Receive k;
    std::string data = every_byte_value(3);
    k.peer.packets = batch("data.bin", data, 40, peer_init('Y', chkt));
    k.peer.check_after_init = chkt - '0';
    ASSERT_EQ(k.run(), 1);
    EXPECT_EQ(read_file(k.path("data.bin")), data);
    ASSERT_FALSE(k.seen.empty());
    // The Send-Init ACK: type 1 check, CHKT echoing the request.
    EXPECT_EQ(k.seen[0].type, 'Y');
    EXPECT_EQ(k.seen[0].checked, 1);
    ASSERT_GE(k.seen[0].data.size(), 8u);
    EXPECT_EQ(k.seen[0].data[7], chkt);
    for (size_t i = 1; i < k.seen.size(); ++i) EXPECT_EQ(k.seen[i].checked, chkt - '0') << i;
  }
}

TEST(KermitReceive, AnnouncesItsOwnSendInit) {
  Receive k;
  k.peer.packets = batch("a", "x");
  ASSERT_EQ(k.run(), 1);
  EXPECT_EQ(k.seen[0].data, std::string("~* @-#Y1 * ~~0___B"));
}

TEST(KermitReceive, LongPacketsUpToTheAnnouncedLength) {
  Receive k;
  std::string data = every_byte_value(8);
  // 480 bytes of every value encode to about 1000: long packets.
  k.peer.packets = batch("big.bin", data, 480, peer_init('Y', '3'));
  k.peer.check_after_init = 3;
  ASSERT_EQ(k.run(), 1);
  EXPECT_EQ(read_file(k.path("big.bin")), data);
}

// Lines end in LF on disk, also where a packet ends between CR and LF; a
// CR that ends no line is kept, also at the file's end.
TEST(KermitReceive, TextModeWritesLinuxLineEnds) {
  Receive k;
  // On the wire: "a" LF, "b" CR LF, "c" CR "d" CR | LF, "e" CR.
  k.peer.packets = {{'S', peer_init()}, {'F', "t.txt"}, {'D', "a#Jb#M#Jc#Md#M"},
                    {'D', "#Je#M"},     {'Z', ""},      {'B', ""}};
  ASSERT_EQ(k.run(2), 1);
  EXPECT_EQ(read_file(k.path("t.txt")), "a\nb\nc\rd\ne\r");
}

// The sender's shell speaks right behind its last packet: the text came
// in with the packet and is left for the terminal.
TEST(KermitReceive, TheShellsPromptAfterTheLastPacketIsLeftForTheTerminal) {
  Receive k;
  const std::string prompt = "\r\nuser@host:~$ ";
  k.peer.packets = batch("p.bin", "abc");
  k.s.machine.env.push_back({"KERMIT_DIR", k.dir});
  k.peer.start(k);
  // The ACK of Z is answered with B (its type after MARK, LEN, SEQ); the
  // prompt follows that B at once.
  auto plain = k.answer;
  k.answer = [&, plain](const SeenPacket& p) {
    std::string a = plain(p);
    return a.size() > 3 && a[3] == 'B' ? a + prompt : a;
  };
  ASSERT_EQ(k.outcome().result, TransferResult::kCompleted);
  std::string left;
  while (!k.s.ctx.serial.ring.empty()) left += static_cast<char>(k.s.ctx.serial.ring.pop());
  EXPECT_EQ(left, prompt);
}

TEST(KermitReceive, BinaryModeKeepsLineEnds) {
  Receive k;
  k.peer.packets = {{'S', peer_init()}, {'F', "t.bin"}, {'D', "a#Jb#M#J"}, {'Z', ""}, {'B', ""}};
  ASSERT_EQ(k.run(4), 1);
  EXPECT_EQ(read_file(k.path("t.bin")), "a\nb\r\n");
}

TEST(KermitReceive, RepeatedPacketsAreAnsweredNotWrittenTwice) {
  Receive k;
  // The third packet (the first D) starts with X: data in its repeated
  // ACK would tell the sender to stop the file.
  std::string data = "X" + std::string(100, 'q') + "tail";
  k.peer.packets = batch("r.bin", data, 40);
  k.peer.lose = {0, 1, 2, 3, 5};  // S, F, the first two Ds, Z
  ASSERT_EQ(k.run(), 1);
  EXPECT_EQ(read_file(k.path("r.bin")), data);
  for (const SeenPacket* p : k.of_type('Y')) {
    if (p->seq != 0) {
      EXPECT_EQ(p->data, "") << p->seq;
    }
  }
  EXPECT_TRUE(k.of_type('N').empty());
}

TEST(KermitReceive, TimeOutsNakAfterTheSendersTimeAndEndAfterElevenTriesSayingWhy) {
  Receive k;
  // The sender says TIME 5 and goes quiet after its Send-Init.
  k.peer.packets = {{'S', peer_init()}, {'F', "never"}};
  k.peer.lose = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  k.answer = nullptr;
  k.s.machine.line_in(kermit_packet('S', 0, peer_init()));
  k.s.machine.env.push_back({"KERMIT_DIR", k.dir});
  uint32_t start = k.s.machine.tick_count();
  EXPECT_EQ(k.transfer(4), 0);
  auto naks = k.of_type('N');
  ASSERT_EQ(naks.size(), 11u);
  EXPECT_EQ(naks[0]->at - start, 5u * 18 + 1);
  for (size_t i = 1; i < naks.size(); ++i) EXPECT_EQ(naks[i]->at - naks[i - 1]->at, 91u);
  auto errors = k.of_type('E');
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->data, "Too many retries");
  EXPECT_STREQ(k.s.ctx.transfer.kermit.text, "Too many retries");
}

TEST(KermitReceive, WaitsTenSecondsForTheSendInit) {
  Receive k;
  k.s.machine.env.push_back({"KERMIT_DIR", k.dir});
  uint32_t start = k.s.machine.tick_count();
  EXPECT_EQ(k.transfer(4), 0);
  auto naks = k.of_type('N');
  ASSERT_EQ(naks.size(), 11u);
  EXPECT_EQ(naks[0]->at - start, 182u);
  EXPECT_EQ(naks[0]->seq, 0);
}

TEST(KermitReceive, NoiseWithoutAnEolDoesNotStretchTheWait) {
  Receive k;
  k.s.machine.env.push_back({"KERMIT_DIR", k.dir});
  uint32_t start = k.s.machine.tick_count();
  // Noise without an EOL, a burst every tick for longer than every try.
  for (uint32_t t = 0; t < 2200; ++t) k.s.machine.line_in("\x01xxxxxxxx", start + t);
  EXPECT_EQ(k.transfer(4), 0);
  auto naks = k.of_type('N');
  ASSERT_EQ(naks.size(), 11u);
  EXPECT_LE(naks[0]->at - start, 183u);
  EXPECT_GE(naks[0]->at - start, 182u);
}

TEST(KermitReceive, PeersErrorIsShownAndSentBack) {
  Receive k;
  k.peer.packets = {{'S', peer_init()}, {'E', "Disk full"}};
  EXPECT_EQ(k.run(), 0);
  auto errors = k.of_type('E');
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->data, "Disk full");
  EXPECT_STREQ(k.s.ctx.transfer.kermit.text, "Disk full");
}

TEST(KermitReceive, ExistingFilesAreRenamedNeverOverwritten) {
  Receive k;
  write_file(k.path("foo.txt"), "old");
  Packets p = batch("foo.txt", "one");
  p.pop_back();
  Packets second = batch("foo.txt", "two");
  p.insert(p.end(), second.begin() + 1, second.end());
  k.peer.packets = p;
  TransferOutcome out = k.run_all();
  ASSERT_EQ(out.result, TransferResult::kCompleted);
  EXPECT_TRUE(out.done);
  EXPECT_EQ(out.stored, 2);
  EXPECT_EQ(read_file(k.path("foo.txt")), "old");
  EXPECT_EQ(read_file(k.path("foo-1.txt")), "one");
  EXPECT_EQ(read_file(k.path("foo-2.txt")), "two");
  // The message field ends on the rename, not on an old message.
  EXPECT_STREQ(k.s.ctx.transfer.kermit.text, "Saved as foo-1.txt, foo-2.txt");
}

TEST(KermitReceive, AFileThatCannotBeCreatedIsRefusedWithTheReason) {
  Receive k;
  write_file(k.path("plain"), "");
  k.s.machine.env.push_back({"KERMIT_DIR", k.path("plain")});
  k.peer.packets = batch("foo.txt", "new");
  k.peer.start(k);
  TransferOutcome out = k.outcome();
  EXPECT_EQ(out.result, TransferResult::kFailed);
  EXPECT_FALSE(out.done);
  EXPECT_EQ(out.note, "No such folder: foo.txt not created");
  auto errors = k.of_type('E');
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->data, "No such folder: foo.txt not created");
  EXPECT_STREQ(k.s.ctx.transfer.kermit.text, "No such folder: foo.txt not created");
}

TEST(KermitReceive, EmptyFilesAndAttributePacketsArriveAsSent) {
  struct Case {
    const char* name;
    Packets packets;
    std::string stored;
  };
  const Case cases[] = {
      {"empty", {{'S', peer_init()}, {'F', "e.dat"}, {'Z', ""}, {'B', ""}}, ""},
      {"empty with attributes",
       {{'S', peer_init()}, {'F', "e.dat"}, {'A', "1!0"}, {'Z', ""}, {'B', ""}},
       ""},
      {"attributes then data",
       {{'S', peer_init()},
        {'F', "e.dat"},
        {'A', ".\"U81\"10"},
        {'D', "0123456789"},
        {'Z', ""},
        {'B', ""}},
       "0123456789"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Receive k;
    k.peer.packets = c.packets;
    TransferOutcome out = k.run_all();
    EXPECT_EQ(out.result, TransferResult::kCompleted);
    EXPECT_TRUE(out.done);
    EXPECT_EQ(out.stored, 1);
    ASSERT_TRUE(file_exists(k.path("e.dat")));
    EXPECT_EQ(read_file(k.path("e.dat")), c.stored);
    // Every packet was acknowledged once and nothing went wrong.
    EXPECT_EQ(k.of_type('Y').size(), c.packets.size());
    EXPECT_TRUE(k.of_type('E').empty());
  }
}

TEST(KermitReceive, AFileTheSenderDiscardsIsNotKept) {
  Receive k;
  k.peer.packets = {{'S', peer_init()}, {'F', "d.dat"}, {'D', "part"}, {'Z', "D"}, {'B', ""}};
  TransferOutcome out = k.run_all();
  EXPECT_EQ(out.result, TransferResult::kCompleted);
  EXPECT_FALSE(out.done);
  EXPECT_EQ(out.stored, 0);
  EXPECT_EQ(out.lost, 1);
  EXPECT_FALSE(file_exists(k.path("d.dat")));
}

TEST(KermitReceive, FileRefusedWhenEveryRenamingNumberIsTaken) {
  Receive k;
  auto numbered = [&](int n) { return k.path("foo-" + std::to_string(n) + ".txt"); };
  write_file(k.path("foo.txt"), "old");
  for (int n = 1; n <= 99; ++n) write_file(numbered(n), "old");
  k.peer.packets = batch("foo.txt", "new");
  TransferOutcome out = k.run_all();
  EXPECT_EQ(out.result, TransferResult::kFailed);
  EXPECT_EQ(out.lost, 1);
  EXPECT_EQ(out.note, "foo.txt exists");
  auto errors = k.of_type('E');
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->data, "foo.txt exists");
  EXPECT_STREQ(k.s.ctx.transfer.kermit.text, "foo.txt exists");
  EXPECT_EQ(read_file(k.path("foo.txt")), "old");
  for (int n = 1; n <= 99; ++n) EXPECT_EQ(read_file(numbered(n)), "old");
}

TEST(KermitReceive, NamesStayInTheDownloadDirectory) {
  struct Case {
    std::string sent;
    std::string stored;
  };
  // A long packet carries a name longer than a directory entry holds.
  const std::string overlong = std::string(300, 'L') + ".data";
  const Case cases[] = {
      {"../../escape.txt", "escape.txt"},
      {"/etc/passwd", "passwd"},
      {"C:\\DOS\\x.y", "x.y"},
      {"LongFileName.data", "LongFileName.data"},
      {"a.bcde", "a.bcde"},
      {"$(reboot);x.sh", "$(reboot);x.sh"},
      {"LONGFILENAME.DATA", "longfilename.data"},
      {"My Report v2.bin", "My Report v2.bin"},
      {"r\xc3\xa9sum\xc3\xa9 (final).txt", "r\xc3\xa9sum\xc3\xa9 (final).txt"},
      {"A\x01"
       "B\x1b.TXT",
       "ab.txt"},
      {"sub/Sixty-Characters-Of-A-Name-That-No-8.3-Form-Would-Hold.txt",
       "Sixty-Characters-Of-A-Name-That-No-8.3-Form-Would-Hold.txt"},
      {overlong, std::string(250, 'L') + ".data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent.substr(0, 40));
    Receive k;
    std::string sub = k.dir + "/in";
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    k.s.machine.env.push_back({"KERMIT_DIR", sub});
    k.peer.packets = batch(peer_binary_field(c.sent), "content");
    k.peer.start(k);
    ASSERT_EQ(k.transfer(4), 1);
    EXPECT_EQ(read_file(sub + "/" + c.stored), "content");
    EXPECT_FALSE(file_exists(k.dir + "/escape.txt") || file_exists(k.dir + "/ESCAPE.TXT"));
  }
}

TEST(KermitReceive, EscAndCtrlXCancelWithAnErrorPacketAndADrain) {
  for (KeyCode key : {keys::kEsc, keys::kCtrlX}) {
    SCOPED_TRACE(key);
    Receive k;
    k.s.machine.line_in(kermit_packet('S', 0, peer_init()));
    k.s.machine.env.push_back({"KERMIT_DIR", k.dir});
    uint32_t start = k.s.machine.tick_count();
    k.s.machine.key(key, start + 40);
    // The sender's packets still on their way when it hears of the cancel
    // (a window's, one behind the other), then one it sends again after
    // its time-out, having missed the E.
    for (uint32_t t = 50; t < 60; ++t)
      k.s.machine.line_in(kermit_packet('F', 1, "late"), start + t);
    k.s.machine.line_in(kermit_packet('F', 1, "late"), start + 100);
    TransferOutcome out = k.outcome();
    EXPECT_EQ(out.result, TransferResult::kFailed);
    EXPECT_EQ(out.ended, xfer::kCancelled);
    // It answers the first late packet, when the sender is reading, and the
    // one sent again; not those on their way, or the E's would reach the
    // sender's shell once it had gone.
    auto errors = k.of_type('E');
    ASSERT_EQ(errors.size(), 2u);
    for (const SeenPacket* e : errors) EXPECT_EQ(e->data, "Cancelled");
    EXPECT_GE(errors[0]->at - start, 50u);
    EXPECT_LT(errors[0]->at - start, 52u);
    EXPECT_GE(errors[1]->at - start, 100u);
    EXPECT_LT(errors[1]->at - start, 102u);
    EXPECT_STREQ(k.s.ctx.transfer.kermit.text, "Cancelled");
    // Nothing of the late packets is left for the terminal.
    std::string left;
    while (!k.s.ctx.serial.ring.empty()) left += static_cast<char>(k.s.ctx.serial.ring.pop());
    EXPECT_EQ(left, "");
  }
}

// The sender gone after the E, its shell prints the next prompt: that is
// the terminal's; a packet cut short hides what follows it.
TEST(KermitReceive, ACancelAtAShellPromptLeavesTheShellsTextForTheTerminal) {
  const std::string late = kermit_packet('F', 1, "late");
  struct Case {
    const char* what;
    std::string last;
    std::string left;
  } cases[] = {{"a prompt after the last packet", late + "\r\nuser@host:~$ ", "\r\nuser@host:~$ "},
               {"the prompt alone", "\r\nuser@host:~$ ", "\r\nuser@host:~$ "},
               {"a packet cut short", late.substr(0, 5) + "$ ", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Receive k;
    k.s.machine.line_in(kermit_packet('S', 0, peer_init()));
    k.s.machine.env.push_back({"KERMIT_DIR", k.dir});
    uint32_t start = k.s.machine.tick_count();
    k.s.machine.key(keys::kEsc, start + 40);
    k.s.machine.line_in(late, start + 50);
    k.s.machine.line_in(c.last, start + 53);
    TransferOutcome out = k.outcome();
    EXPECT_EQ(out.ended, xfer::kCancelled);
    std::string left;
    while (!k.s.ctx.serial.ring.empty()) left += static_cast<char>(k.s.ctx.serial.ring.pop());
    EXPECT_EQ(left, c.left);
  }
}

// C-Kermit empties its input before each packet it sends: an E that comes
// right behind ORN's ACK is thrown away and it goes on with the file.
// Here the sender answers a tick later, empties its input as it does, and
// stops for good at the first E it reads.  The moments of the key cover
// both a cancel seen while ORN waits and one seen just after an ACK.
TEST(KermitReceive, ACancelReachesASenderThatEmptiesItsInputBeforeEachPacket) {
  for (uint32_t key_at = 20; key_at < 26; ++key_at) {
    SCOPED_TRACE(key_at);
    Receive k;
    k.s.machine.env.push_back({"KERMIT_DIR", k.dir});
    k.peer.packets = batch("big.bin", std::string(20000, 'x'));
    k.peer.start(k);
    auto sender = k.answer;
    bool heard = false;
    k.answer = [&](const SeenPacket& p) -> std::string {
      if (heard) return {};
      if (p.type == 'E') {
        heard = true;
        return {};
      }
      std::string next = sender(p);
      if (next.empty()) return {};
      k.read_upto = k.s.machine.line_out().size();
      k.s.machine.line_in(next, k.s.machine.tick_count() + 1);
      return {};
    };
    uint32_t start = k.s.machine.tick_count();
    k.s.machine.key(keys::kEsc, start + key_at);
    TransferOutcome out = k.outcome();
    EXPECT_EQ(out.ended, xfer::kCancelled);
    EXPECT_TRUE(heard) << "the sender never read the E";
    EXPECT_TRUE(k.s.ctx.serial.ring.empty());
    EXPECT_STREQ(k.s.ctx.transfer.kermit.text, "Cancelled");
  }
}

TEST(KermitReceive, ClosedLineEndsAtOnceWithoutAnswering) {
  Receive k;
  k.s.machine.line_in(kermit_packet('S', 0, peer_init()));
  k.s.machine.env.push_back({"KERMIT_DIR", k.dir});
  uint32_t start = k.s.machine.tick_count();
  k.s.machine.line_close(start + 30);
  TransferOutcome out = k.outcome();
  EXPECT_EQ(out.result, TransferResult::kFailed);
  EXPECT_EQ(out.ended, xfer::kLineClosed);
  EXPECT_LT(k.s.machine.tick_count() - start, 30u + 18);
  EXPECT_TRUE(k.of_type('N').empty());
  EXPECT_TRUE(k.of_type('E').empty());
  EXPECT_STREQ(k.s.ctx.transfer.kermit.text, "Line Closed");
}

TEST(KermitReceive, EighthBitPrefixOnALineWithParity) {
  Receive k;
  k.s.ctx.settings.parity_code = 3;  // even
  k.mask = 0x7F;
  std::string data = every_byte_value(1);
  // The sender offers 'Y'; ORN answers '&', and the data comes prefixed.
  std::string field;
  for (unsigned char b : data) {
    if (b & 0x80) field += '&';
    unsigned char low = b & 0x7F;
    if (low < 32 || low == 127) {
      field += '#';
      field += static_cast<char>(low ^ 64);
    } else {
      if (low == '#' || low == '&') field += '#';
      field += static_cast<char>(low);
    }
  }
  Packets p{{'S', peer_init('Y')}, {'F', "p.bin"}};
  for (size_t i = 0; i < field.size(); i += 60) {
    size_t n = 60;
    // Never split a prefix from what it prefixes.
    while (i + n < field.size() && (field[i + n - 1] == '&' || field[i + n - 1] == '#')) --n;
    p.push_back({'D', field.substr(i, n)});
    i -= 60 - n;
  }
  p.push_back({'Z', ""});
  p.push_back({'B', ""});
  k.peer.packets = p;
  // Packets arrive with parity in bit 7, as a 7-bit peer sends them.
  k.s.machine.env.push_back({"KERMIT_DIR", k.dir});
  k.peer.start(k);
  auto plain = k.answer;
  k.answer = [&](const SeenPacket& sp) {
    std::string r = plain(sp);
    for (char& c : r)
      if (__builtin_parity(static_cast<unsigned char>(c))) c = static_cast<char>(c ^ 0x80);
    return r;
  };
  ASSERT_EQ(k.transfer(4), 1);
  EXPECT_EQ(k.seen[0].data[6], '&');
  EXPECT_EQ(read_file(k.path("p.bin")), data);
}

TEST(KermitReceive, GarbledAndOverlongPacketsCostARetryOnly) {
  Receive k;
  std::string data = "hello world";
  k.peer.packets = batch("g.bin", data, 4);
  k.s.machine.env.push_back({"KERMIT_DIR", k.dir});
  k.peer.start(k);
  auto plain = k.answer;
  int n = 0;
  k.answer = [&](const SeenPacket& sp) {
    std::string r = plain(sp);
    ++n;
    if (n == 3 && r.size() > 4) r[4] ^= 0x01;                    // a bad check
    if (n == 5) r = "\x01" + std::string(9200, 'z') + "\r" + r;  // too long
    if (n == 7 && r.size() > 4) r = r.substr(0, 2) + "\r" + r;   // cut short
    return r;
  };
  ASSERT_EQ(k.transfer(4), 1);
  EXPECT_EQ(read_file(k.path("g.bin")), data);
  EXPECT_EQ(k.of_type('N').size(), 3u);
  EXPECT_TRUE(k.of_type('E').empty());
}

// A sender that would stream: after the ACK to F it sends every D and
// the Z at once.  `lossless`: the line is a program's, which loses nothing.
struct StreamingSender {
  std::vector<std::string> fields;
  bool lossless = true;
  // Each D as sent (a test may spoil one).
  std::function<std::string(int, std::string)> wire = [](int, std::string p) { return p; };
  void start(Receive& k) {
    k.s.machine.line_specs[0] = lossless ? "exec:kermit -s f" : "/dev/ttyS0";
    k.s.machine.line().outlives = !lossless;
    k.s.machine.env.push_back({"KERMIT_DIR", k.dir});
    k.s.machine.line_in(kermit_packet('S', 0, peer_init('Y', '3', 94, 1000, false, true)));
    k.answer = [this, &k](const SeenPacket& p) -> std::string {
      if (p.type != 'Y') return {};
      int z = 2 + static_cast<int>(fields.size());
      if (p.seq == 0) {
        k.check = 3;
        return kermit_packet('F', 1, "s.bin", 3);
      }
      if (p.seq == 1) {
        std::string all;
        for (size_t i = 0; i < fields.size(); ++i)
          all +=
              wire(static_cast<int>(i), kermit_packet('D', static_cast<int>(2 + i), fields[i], 3));
        return all + kermit_packet('Z', z, "", 3);
      }
      if (p.seq == z) return kermit_packet('B', z + 1, "", 3);
      return {};
    };
  }
};

// The receiver streams on a line that loses nothing when the sender
// offers it: data packets go unanswered (S, F, Z and B are).  On a line
// that may lose bytes it offers no streaming and answers every packet.
TEST(KermitReceive, StreamsOnALineThatLosesNothingWhenTheSenderOffersIt) {
  struct Case {
    bool lossless;
    const char* acked;  // the numbers of the ACKs, as characters from '0'
    char whatami;       // what ORN's Send-Init ACK says
  } cases[] = {{true, "01<=", 'J'}, {false, "0123456789:;<=", 'B'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lossless);
    std::vector<std::string> fields;
    std::string data;
    for (int i = 0; i < 10; ++i) {
      std::string part = "part " + std::to_string(i) + ";";
      fields.push_back(part);
      data += part;
    }
    Receive k;
    StreamingSender peer{fields, c.lossless};
    peer.start(k);
    TransferOutcome out = k.outcome(4);
    EXPECT_TRUE(out.done) << out.note;
    EXPECT_EQ(read_file(k.path("s.bin")), data);
    std::string acked;
    for (const SeenPacket* p : k.of_type('Y')) acked += static_cast<char>('0' + p->seq);
    EXPECT_EQ(acked, c.acked);
    EXPECT_EQ(k.seen[0].data.back(), c.whatami);
    EXPECT_TRUE(k.of_type('N').empty());
  }
}

// A streaming sender sends nothing again, so a damaged packet or one out
// of order is data lost: the transfer ends at once, with an E that says so.
TEST(KermitReceive, AnErrorWhileStreamingEndsTheTransfer) {
  struct Case {
    const char* what;
    std::function<std::string(int, std::string)> wire;
  } cases[] = {
      {"a damaged packet",
       [](int i, std::string p) {
         if (i == 3) p[6] = static_cast<char>(p[6] ^ 0x01);
         return p;
       }},
      {"a packet lost", [](int i, std::string p) { return i == 3 ? std::string() : p; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Receive k;
    StreamingSender peer{{"a;", "b;", "c;", "d;", "e;", "f;"}};
    peer.wire = c.wire;
    peer.start(k);
    TransferOutcome out = k.outcome(4);
    EXPECT_FALSE(out.done);
    EXPECT_EQ(out.note, "Transmission error while streaming");
    auto errors = k.of_type('E');
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->data, "Transmission error while streaming");
    EXPECT_TRUE(k.of_type('N').empty()) << "nothing is asked for again";
    EXPECT_EQ(read_file(k.path("s.bin")), "a;b;c;");
  }
}

// A streaming sender looks at its input only between packets and sends
// nothing again: while it goes on streaming a second after the E, it has
// not read it, and gets it again; once it stops, no more E goes out (it
// would reach the shell it went back to).
TEST(KermitReceive, ACancelWhileStreamingIsToldAgainWhileTheStreamGoesOn) {
  Receive k;
  k.s.machine.line().outlives = false;
  k.s.machine.env.push_back({"KERMIT_DIR", k.dir});
  k.s.machine.line_in(kermit_packet('S', 0, peer_init('Y', '3', 94, 1000, false, true)));
  uint32_t streamed = 0;  // the tick the stream began
  k.answer = [&](const SeenPacket& p) -> std::string {
    if (p.type != 'Y') return {};
    if (p.seq == 0) {
      k.check = 3;
      return kermit_packet('F', 1, "s.bin", 3);
    }
    if (p.seq != 1) return {};
    streamed = k.s.machine.tick_count();
    for (int i = 0; i < 60; ++i)
      k.s.machine.line_in(kermit_packet('D', (2 + i) & 63, "data", 3), streamed + 1 + i);
    k.s.machine.key(keys::kEsc, streamed + 20);
    return {};
  };
  TransferOutcome out = k.outcome(4);
  EXPECT_EQ(out.ended, xfer::kCancelled);
  auto errors = k.of_type('E');
  ASSERT_EQ(errors.size(), 3u);
  uint32_t told = streamed + 20;
  for (const SeenPacket* e : errors) {
    EXPECT_EQ(e->data, "Cancelled");
    EXPECT_GE(e->at, told) << "at " << e->at - streamed;
    EXPECT_LT(e->at, told + 3) << "at " << e->at - streamed;
    told = e->at + 18;
  }
  EXPECT_LE(errors.back()->at, streamed + 61) << "none after the stream stopped";
  EXPECT_TRUE(k.s.ctx.serial.ring.empty());
}

// A windowed sender on a program line: after the ACK to F it sends D 2,
// 4 and 5 at once (3 lost on the way); once 3 is NAKed it sends 3, and 2
// again as if its ACK had been lost; Z goes when every D is ACKed.
struct WindowedSender {
  std::vector<std::string> fields;  // four
  std::set<int> acked;
  bool z_sent = false;
  std::string d(int i) { return kermit_packet('D', 2 + i, fields[i], 3); }
  void start(Receive& k) {
    k.s.machine.line_specs[0] = "exec:kermit -s f";
    k.s.machine.line().outlives = false;
    k.s.machine.env.push_back({"KERMIT_DIR", k.dir});
    k.s.machine.line_in(kermit_packet('S', 0, peer_init('Y', '3', 94, 1000, false, false, 8)));
    k.answer = [this, &k](const SeenPacket& p) -> std::string {
      if (p.type == 'N' && p.seq == 3) return d(1) + d(0);
      if (p.type != 'Y') return {};
      if (p.seq == 0) {
        k.check = 3;
        return kermit_packet('F', 1, "w.bin", 3);
      }
      if (p.seq == 1) return d(0) + d(2) + d(3);
      if (p.seq == 6) return kermit_packet('B', 7, "", 3);
      acked.insert(p.seq);
      if (acked.size() == 4 && !z_sent) {
        z_sent = true;
        return kermit_packet('Z', 6, "", 3);
      }
      return {};
    };
  }
};

// Packets that come ahead of a gap are kept and written in order; the
// missing one is NAKed once, a repeat is ACKed again and not written.
// Windows are offered on a line that loses nothing only.
TEST(KermitReceive, AWindowedSendersPacketsAreWrittenInOrder) {
  Receive k;
  WindowedSender peer{{"zero;", "one;", "two;", "three;"}};
  peer.start(k);
  TransferOutcome out = k.outcome(4);
  EXPECT_TRUE(out.done) << out.note;
  EXPECT_EQ(read_file(k.path("w.bin")), "zero;one;two;three;");
  std::string naks;
  for (const SeenPacket* p : k.of_type('N')) naks += std::to_string(p->seq) + " ";
  EXPECT_EQ(naks, "3 ");
  std::string acks;
  for (const SeenPacket* p : k.of_type('Y')) acks += std::to_string(p->seq) + " ";
  EXPECT_EQ(acks, "0 1 2 4 5 3 2 6 7 ");
  // CAPAS with windows, WINDO 31.
  ASSERT_GE(k.seen[0].data.size(), 11u);
  EXPECT_EQ(k.seen[0].data.substr(9, 2), ".?");
}

// A sender that gives up in the middle leaves the part that arrived, and
// the verdict says why.
TEST(KermitReceive, AFailedReceiveKeepsWhatArrivedAndSaysWhy) {
  Receive k;
  k.peer.packets = {{'S', peer_init()}, {'F', "part.bin"}, {'D', "hello"}};
  TransferOutcome out = k.run_all();
  EXPECT_EQ(out.result, TransferResult::kFailed);
  EXPECT_FALSE(out.done);
  EXPECT_EQ(out.note, "Too many retries");
  EXPECT_EQ(read_file(k.path("part.bin")), "hello");
  ASSERT_FALSE(k.of_type('E').empty());
}

// The date in the sender's attributes is the received file's date.
TEST(KermitReceive, AttributesGiveTheFileItsDate) {
  Receive k;
  std::tm t{};
  t.tm_year = 2025 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 14;
  t.tm_hour = 15;
  t.tm_min = 9;
  t.tm_sec = 26;
  t.tm_isdst = -1;
  long when = static_cast<long>(std::mktime(&t));
  k.peer.packets = {{'S', peer_init('Y', '1', 94, 1000, true)},
                    {'F', "dated.txt"},
                    {'A', "\"\"B8#120250314 15:09:26!!11%11111"},
                    {'D', "x"},
                    {'Z', ""},
                    {'B', ""}};
  ASSERT_EQ(k.run(), 1);
  std::optional<FileStatus> st = file_status(k.path("dated.txt"));
  ASSERT_TRUE(st);
  EXPECT_EQ(st->mtime, when);
}

}  // namespace
}  // namespace orn::test
