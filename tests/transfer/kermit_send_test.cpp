// The Kermit sender against a scripted receiver on the test machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/file_status.h"
#include "platform/key_codes.h"
#include "tests/transfer/kermit_peer.h"
#include "transfer/kermit/kermit_attributes.h"
#include "transfer/transfer_session.h"
#include "transfer/transfer_state.h"

namespace orn::test {
namespace {

// Patterns are changed to upper case, and the test machine maps names as
// given: the files lie in the current directory, named by relative paths.
struct Send : KermitPeerSession {
  Send() {
    if (getcwd(cwd, sizeof cwd) == nullptr || chdir(dir.c_str()) != 0) ADD_FAILURE() << dir;
  }
  ~Send() {
    if (chdir(cwd) != 0) ADD_FAILURE() << cwd;
  }
  char cwd[4096] = {};
  PeerReceiver peer;
  int run(int mode, const std::string& pattern) {
    peer.start(*this);
    return transfer(mode, pattern.c_str());
  }
  std::vector<const SeenPacket*> of_type(char t) const {
    std::vector<const SeenPacket*> v;
    for (const SeenPacket& p : seen)
      if (p.type == t) v.push_back(&p);
    return v;
  }
};

// The check is the CRC when the peer names it too, else type 1.
TEST(KermitSend, BinaryFileArrivesWithinThePeersPacketLength) {
  struct Case {
    const char* name;
    std::string init;
    char chkt;       // the check type in use after the Send-Init
    size_t longest;  // the longest data field the peer may get
  };
  const Case cases[] = {
      {"short, type 1", peer_init('Y', '1', 94, 0), '1', 94 - 12},
      {"short, type 3", peer_init('Y', '3', 94, 0), '3', 94 - 12},
      {"MAXL 40, type 2 named", peer_init('Y', '2', 40, 0), '1', 40 - 12},
      {"long", peer_init('Y', '3', 94, 1000), '3', 1000 - 12},
      {"long, the longest there is", peer_init('Y', '3', 94, 95 * 94 + 94), '3', 9024 - 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Send k;
    std::string data = pattern_bytes(30000);
    write_file(k.path("Data.Bin"), data);
    k.peer.init = c.init;
    k.peer.check_after_init = c.chkt - '0';
    ASSERT_EQ(k.run(3, "data.bin"), 1);
    ASSERT_EQ(k.peer.files.size(), 1u);
    EXPECT_EQ(k.peer.names[0], "Data.Bin");
    EXPECT_EQ(k.peer.files[0], data);
    size_t longest = 0;
    for (const SeenPacket* p : k.of_type('D')) longest = std::max(longest, p->data.size());
    EXPECT_LT(longest, c.longest);
    EXPECT_GT(longest, c.longest - 4);
    EXPECT_EQ(k.seen[0].checked, 1);
    for (size_t i = 1; i < k.seen.size(); ++i) EXPECT_EQ(k.seen[i].checked, c.chkt - '0') << i;
    std::vector<char> order = k.types();
    EXPECT_EQ(order.front(), 'S');
    EXPECT_EQ(order[1], 'F');
    EXPECT_EQ(order[order.size() - 2], 'Z');
    EXPECT_EQ(order.back(), 'B');
  }
}

TEST(KermitSend, OffersItsSendInit) {
  struct Case {
    int parity;
    const char* init;
  };
  const Case cases[] = {{0, "~* @-#Y3 * ~~0___B"}, {3, "~* @-#&3 * ~~0___B"}};
  for (const Case& c : cases) {
    Send k;
    k.s.ctx.settings.parity_code = static_cast<uint16_t>(c.parity);
    write_file(k.path("x"), "x");
    ASSERT_EQ(k.run(3, "x"), 1);
    EXPECT_EQ(k.seen[0].data, c.init);
    EXPECT_EQ(k.seen[0].seq, 0);
  }
}

// A LF ends a line on disk and goes as CR LF; a CR LF goes as it is, a
// CR that ends no line as a CR.
TEST(KermitSend, TextModeSendsEachLineEndAsCrLf) {
  Send k;
  write_file(k.path("T.TXT"), "a\r\nb\nc\rd\n");
  ASSERT_EQ(k.run(1, "t.txt"), 1);
  std::string wire;
  for (const SeenPacket* p : k.of_type('D')) wire += p->data;
  EXPECT_EQ(wire, "a#M#Jb#M#Jc#Md#M#J");
}

TEST(KermitSend, EighthBitPrefixWhenTheLineHasParity) {
  Send k;
  k.s.ctx.settings.parity_code = 3;
  k.mask = 0x7F;
  k.peer.qbin = '&';
  std::string data;
  for (int i = 0; i < 256; ++i) data += static_cast<char>(i);
  write_file(k.path("B"), data);
  ASSERT_EQ(k.run(3, "b"), 1);
  EXPECT_EQ(k.peer.files[0], data);
  for (const SeenPacket* p : k.of_type('D'))
    for (unsigned char c : p->data) EXPECT_LT(c, 0x80);
}

TEST(KermitSend, EveryFileOfThePattern) {
  Send k;
  write_file(k.path("ONE.DAT"), "first");
  write_file(k.path("two.dat"), "second");
  write_file(k.path("other.txt"), "not this");
  ASSERT_EQ(k.run(3, "*.dat"), 1);
  ASSERT_EQ(k.peer.names.size(), 2u);
  EXPECT_EQ(k.peer.names[0], "ONE.DAT");
  EXPECT_EQ(k.peer.files[0], "first");
  EXPECT_EQ(k.peer.names[1], "two.dat");
  EXPECT_EQ(k.peer.files[1], "second");
  EXPECT_EQ(k.of_type('B').size(), 1u);
}

TEST(KermitSend, NaksAndSilenceSendThePacketAgain) {
  Send k;
  write_file(k.path("f"), std::string(200, 'x'));
  k.peer.nak = {1, 3};
  k.peer.silent = {5};
  ASSERT_EQ(k.run(3, "f"), 1);
  EXPECT_EQ(k.peer.files[0], std::string(200, 'x'));
  // S, F, F again, D, D again, Z, Z again after the peer's TIME (5 s), B.
  std::vector<char> order = k.types();
  EXPECT_EQ(std::string(order.begin(), order.end()), "SFFDDZZB");
  ASSERT_EQ(order.size(), 8u);
  EXPECT_EQ(k.seen[6].seq, k.seen[5].seq);
  EXPECT_EQ(k.seen[6].at - k.seen[5].at, 5u * 18 + 1);
}

TEST(KermitSend, NakForTheNextPacketCountsAsAck) {
  Send k;
  write_file(k.path("f"), "abc");
  k.peer.start(k);
  auto plain = k.answer;
  k.answer = [&](const SeenPacket& p) {
    if (p.type == 'D') {
      plain(p);
      return kermit_packet('N', (p.seq + 1) & 63, "");
    }
    return plain(p);
  };
  ASSERT_EQ(k.transfer(3, "f"), 1);
  EXPECT_EQ(k.of_type('D').size(), 1u);
}

TEST(KermitSend, GivesUpAfterElevenTriesAndSaysWhy) {
  Send k;
  write_file(k.path("f"), "abc");
  uint32_t start = k.s.machine.tick_count();
  TransferOutcome out = k.outcome(3, "f");
  EXPECT_EQ(out.result, TransferResult::kFailed);
  auto inits = k.of_type('S');
  ASSERT_EQ(inits.size(), 11u);
  EXPECT_EQ(inits[1]->at - inits[0]->at, 182u);
  // Eleven tries, then the drain's three quiet seconds.
  EXPECT_LT(k.s.machine.tick_count() - start, 11u * 182 + 20 + 3 * 18);
  // The peer is told, so it does not wait on.
  ASSERT_EQ(k.seen.size(), 12u);
  EXPECT_EQ(k.seen.back().type, 'E');
  EXPECT_EQ(k.seen.back().data, "Too many retries");
  EXPECT_STREQ(k.s.ctx.transfer.kermit.text, "Too many retries");
  EXPECT_EQ(out.note, "Too many retries");
}

TEST(KermitSend, NothingToSendSaysWhyInAnErrorPacket) {
  struct Case {
    const char* pattern;
    std::string message;
  };
  const Case cases[] = {
      {"nothing*.bin", "No files match"},
      {"sub\\none?", "No files match"},
      {"absent.bin", "File Not Found!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    Send k;
    write_file(k.path("a.txt"), "x");
    k.peer.start(k);
    TransferOutcome out = k.outcome(3, c.pattern);
    EXPECT_EQ(out.result, TransferResult::kFailed);
    EXPECT_EQ(out.note, c.message);
    auto errors = k.of_type('E');
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->data, c.message);
    EXPECT_EQ(k.s.ctx.transfer.kermit.text, c.message);
  }
}

TEST(KermitSend, AnEmptyFileGoesAsAHeaderAndItsEnd) {
  Send k;
  write_file(k.path("EMPTY"), "");
  write_file(k.path("FULL"), "abc");
  k.peer.start(k);
  TransferOutcome out = k.outcome(3, "*");
  EXPECT_EQ(out.result, TransferResult::kCompleted);
  EXPECT_TRUE(out.done);
  EXPECT_EQ(out.stored, 2);
  std::vector<char> order = k.types();
  EXPECT_EQ(std::string(order.begin(), order.end()), "SFZFDZB");
  ASSERT_EQ(k.peer.files.size(), 2u);
  EXPECT_EQ(k.peer.names[0], "EMPTY");
  EXPECT_EQ(k.peer.files[0], "");
  EXPECT_EQ(k.peer.files[1], "abc");
  EXPECT_STREQ(k.s.ctx.transfer.kermit.text, "");
}

TEST(KermitSend, PeersErrorIsShownAndSentBack) {
  Send k;
  write_file(k.path("f"), std::string(500, 'y'));
  k.peer.start(k);
  auto plain = k.answer;
  k.answer = [&](const SeenPacket& p) {
    if (p.type == 'D') return kermit_packet('E', p.seq, "Disk 100% full");
    return plain(p);
  };
  EXPECT_EQ(k.transfer(3, "f"), 0);
  auto errors = k.of_type('E');
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->data, "Disk 100% full");
  EXPECT_STREQ(k.s.ctx.transfer.kermit.text, "Disk 100% full");
  EXPECT_EQ(k.of_type('Z').size(), 0u);
}

TEST(KermitSend, WaitingBytesAreDrainedBeforeTheSendInit) {
  Send k;
  write_file(k.path("f"), "abc");
  // A NAK left from before and a banner: neither is the answer to S.
  k.s.receive(kermit_packet('Y', 0, "") + "Kermit ready\r\n");
  uint32_t start = k.s.machine.tick_count();
  ASSERT_EQ(k.run(3, "f"), 1);
  EXPECT_EQ(k.peer.files[0], "abc");
  // The S went out once the line had been quiet for 54 ticks.
  EXPECT_GE(k.seen[0].at - start, 54u);
}

TEST(KermitSend, EscEndsTheDrainOfALineThatNeverGoesQuiet) {
  Send k;
  write_file(k.path("f"), "abc");
  uint32_t start = k.s.machine.tick_count();
  k.s.receive("banner");
  for (uint32_t t = 1; t < 3000; ++t) k.s.machine.line_in("more ", start + t * 10);
  k.s.machine.key(keys::kEsc, start + 500);
  EXPECT_EQ(k.run(3, "f"), 0);
  EXPECT_TRUE(k.of_type('S').empty());
  auto errors = k.of_type('E');
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->data, "Cancelled");
  EXPECT_LT(errors[0]->at - start, 520u);
}

TEST(KermitSend, EscAndCtrlXCancelWithAnErrorPacket) {
  for (KeyCode key : {keys::kEsc, keys::kCtrlX}) {
    SCOPED_TRACE(key);
    Send k;
    write_file(k.path("f"), std::string(5000, 'z'));
    k.peer.silent = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    k.s.machine.key(key, k.s.machine.tick_count() + 30);
    k.peer.start(k);
    TransferOutcome out = k.outcome(3, "f");
    EXPECT_EQ(out.result, TransferResult::kFailed);
    EXPECT_EQ(out.ended, xfer::kCancelled);
    auto errors = k.of_type('E');
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->data, "Cancelled");
    EXPECT_STREQ(k.s.ctx.transfer.kermit.text, "Cancelled");
  }
}

// A receiver that empties its input before each ACK (as C-Kermit does)
// throws away an E that arrives while it turns from our packet to its
// answer; the E must answer its ACK to be read.  The key falls at each
// moment of a packet's round trip.
TEST(KermitSend, ACancelReachesAReceiverThatEmptiesItsInputBeforeEachAck) {
  for (uint32_t key_at = 20; key_at < 26; ++key_at) {
    SCOPED_TRACE(key_at);
    Send k;
    std::string body;
    for (int i = 0; i < 20000; ++i) body += static_cast<char>('a' + i % 26);
    write_file(k.path("big.bin"), body);
    k.peer.init = peer_init('Y', '1', 94, 0);
    k.peer.start(k);
    auto receiver = k.answer;
    bool heard = false;
    // From reading our packet to sending its ACK two ticks later the
    // receiver is busy; what we send meanwhile is emptied away.
    uint32_t busy_until = 0;
    size_t emptied = 0;  // what we had sent by the receiver's last look while busy
    k.s.machine.on_wait = [&] {
      if (busy_until) {
        if (k.s.machine.tick_count() < busy_until) {
          emptied = k.s.machine.line_out().size();
          return;
        }
        k.read_upto = std::max(k.read_upto, emptied);
        busy_until = 0;
      }
      k.pump();
    };
    k.answer = [&](const SeenPacket& p) -> std::string {
      if (heard) return {};
      if (p.type == 'E') {
        heard = true;
        return {};
      }
      std::string ack = receiver(p);
      if (ack.empty()) return {};
      k.read_upto = emptied = k.s.machine.line_out().size();
      busy_until = k.s.machine.tick_count() + 2;
      k.s.machine.line_in(ack, busy_until);
      return {};
    };
    k.s.machine.key(keys::kEsc, k.s.machine.tick_count() + key_at);
    TransferOutcome out = k.outcome(3, "big.bin");
    EXPECT_EQ(out.ended, xfer::kCancelled);
    EXPECT_TRUE(heard) << "the receiver never read the E";
    EXPECT_STREQ(k.s.ctx.transfer.kermit.text, "Cancelled");
  }
}

TEST(KermitSend, ClosedLineEndsAtOnce) {
  Send k;
  write_file(k.path("f"), std::string(5000, 'z'));
  k.peer.silent = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  uint32_t start = k.s.machine.tick_count();
  k.s.machine.line_close(start + 20);
  k.peer.start(k);
  TransferOutcome out = k.outcome(3, "f");
  EXPECT_EQ(out.result, TransferResult::kFailed);
  EXPECT_EQ(out.ended, xfer::kLineClosed);
  EXPECT_LT(k.s.machine.tick_count() - start, 20u + 18);
  EXPECT_TRUE(k.of_type('E').empty());
  EXPECT_STREQ(k.s.ctx.transfer.kermit.text, "Line Closed");
}

// At 1 in 2,000 a long packet is hit more often than not: after errors
// the next new packet is shorter, and the length grows back over a run of
// clean packets.  The packet sent again stays as it was.
TEST(KermitSend, DataPacketsShrinkAfterErrorsAndGrowBackOnACleanRun) {
  Send k;
  std::string data = pattern_bytes(80000);
  write_file(k.path("f"), data);
  k.peer.init = peer_init('Y', '3', 94, 4000);
  k.peer.check_after_init = 3;
  k.peer.nak = {2, 3, 4};  // the first D three times
  ASSERT_EQ(k.run(3, "f"), 1);
  EXPECT_EQ(k.peer.files[0], data);
  std::vector<size_t> sizes;
  for (const SeenPacket* p : k.of_type('D')) sizes.push_back(p->data.size());
  ASSERT_GT(sizes.size(), 12u);
  size_t full = 4000 - 12;
  EXPECT_GT(sizes[0], full - 4);
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(sizes[i], sizes[0]) << "the same packet, try " << i;
  EXPECT_LT(sizes[4], full / 4 + 1);  // the next new one
  EXPECT_GT(*std::max_element(sizes.begin() + 5, sizes.end() - 1), full - 4) << "grew back";
  EXPECT_TRUE(k.of_type('E').empty());
}

// A receiver whose ACK the line lost takes the packet sent again as a
// repeat of the one it kept: were the copy cut shorter, the next packet
// would start at the shorter cut and part of the file would be stored
// twice.  Every try under one sequence number carries the same bytes.
TEST(KermitSend, APacketSentAgainCarriesTheSameData) {
  struct Case {
    const char* name;
    std::vector<size_t> lost_ack, nak;
  };
  const Case cases[] = {
      {"two ACKs lost", {3, 4}, {}},
      {"three ACKs lost", {5, 6, 7}, {}},
      {"ACK lost, then NAKs", {3}, {4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Send k;
    std::string data = pattern_bytes(30000);
    write_file(k.path("f"), data);
    k.peer.init = peer_init('Y', '3', 94, 4000);
    k.peer.check_after_init = 3;
    k.peer.lost_ack = c.lost_ack;
    k.peer.nak = c.nak;
    ASSERT_EQ(k.run(3, "f"), 1);
    EXPECT_EQ(k.peer.files[0], data);
    auto d = k.of_type('D');
    for (size_t i = 1; i < d.size(); ++i) {
      if (d[i]->seq != d[i - 1]->seq) continue;
      EXPECT_EQ(d[i]->data, d[i - 1]->data) << "packet " << i;
    }
  }
}

// A damaged answer or one without its MARK asks for the packet again at
// once; a late answer to the packet before is passed over, not answered
// with a resend that would double every packet from there on.
TEST(KermitSend, AnswersThatAreDamagedOrLateAreTakenAsTheyCome) {
  struct Case {
    const char* name;
    std::function<std::string(const std::string& ack, int seq)> garble;
    size_t data_packets;  // the D packets sent for a one-packet file
  };
  const Case cases[] = {
      {"check damaged",
       [](const std::string& a, int) { return a.substr(0, 4) + "!" + a.substr(5); }, 2},
      {"MARK lost", [](const std::string& a, int) { return a.substr(1); }, 2},
      {"late answer first",
       [](const std::string& a, int seq) { return kermit_packet('Y', (seq + 63) & 63, "") + a; },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Send k;
    write_file(k.path("f"), "abc");
    k.peer.start(k);
    auto plain = k.answer;
    bool once = false;
    k.answer = [&](const SeenPacket& p) {
      std::string a = plain(p);
      if (p.type != 'D' || once) return a;
      once = true;
      return c.garble(a, p.seq);
    };
    ASSERT_EQ(k.transfer(3, "f"), 1);
    auto d = k.of_type('D');
    ASSERT_EQ(d.size(), c.data_packets);
    if (d.size() == 2) {
      EXPECT_LT(d[1]->at - d[0]->at, 2u) << "sent again without a time-out";
    }
  }
}

// A receiver that takes A packets hears the file's type, date and length
// before its data, and may refuse it: the file is then discarded (Z with
// D) and the next one goes.
TEST(KermitSend, AttributesTellTheFileAndARefusalSkipsIt) {
  Send k;
  write_file(k.path("one"), std::string(3000, 'a'));
  write_file(k.path("two"), "second");
  ASSERT_TRUE(set_file_times(k.path("one"), 1766302447));
  k.peer.init = peer_init('Y', '3', 94, 1000, true);
  k.peer.check_after_init = 3;
  k.peer.start(k);
  auto plain = k.answer;
  int attributes = 0;
  k.answer = [&](const SeenPacket& p) {
    std::string a = plain(p);
    if (p.type == 'A' && ++attributes == 1) return kermit_packet('Y', p.seq, "N1", 3);
    return a;
  };
  TransferOutcome out = k.outcome(3, "*");
  EXPECT_EQ(out.result, TransferResult::kCompleted);
  EXPECT_FALSE(out.done);
  EXPECT_EQ(out.note, "Refused by the receiver");
  std::vector<char> order = k.types();
  EXPECT_EQ(std::string(order.begin(), order.end()), "SFAZFADZB");
  auto a = k.of_type('A');
  ASSERT_EQ(a.size(), 2u);
  const std::string& field = a[0]->data;
  EXPECT_EQ(kermit::attribute_length(reinterpret_cast<const uint8_t*>(field.data()), field.size()),
            3000);
  EXPECT_EQ(kermit::attribute_date(reinterpret_cast<const uint8_t*>(field.data()), field.size()),
            1766302447);
  EXPECT_EQ(field.substr(0, 4), "\"\"B8");
  EXPECT_EQ(k.of_type('Z')[0]->data, "D");
  ASSERT_EQ(k.peer.files.size(), 2u);
  EXPECT_EQ(k.peer.files[1], "second");
}

// Every file acknowledged and the receiver gone before its ACK to B was
// read: a few tries of B and the verdict stands.
TEST(KermitSend, AnUnansweredBreakAfterEveryFileStillCompletes) {
  Send k;
  write_file(k.path("f"), "abc");
  k.peer.silent = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};  // every B
  k.peer.start(k);
  TransferOutcome out = k.outcome(3, "f");
  EXPECT_TRUE(out.done);
  EXPECT_EQ(out.stored, 1);
  EXPECT_EQ(k.of_type('B').size(), 3u);
}

// On a program line streaming is offered; when the receiver offers it
// too, data packets go one after another, and only its E stops them.
TEST(KermitSend, StreamsOnAProgramLineWhenTheReceiverDoes) {
  struct Case {
    const char* line;
    bool lossless;  // the line loses nothing (a program's, a socket)
    bool receiver_streams;
    char whatami;  // what ORN's Send-Init says
    bool streams;
  };
  const Case cases[] = {
      {"exec:kermit -r", true, true, 'J', true},
      {"exec:kermit -r", true, false, 'J', false},
      {"tcp:host:23", true, true, 'J', true},
      {"/dev/ttyS0", false, true, 'B', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line << " " << c.receiver_streams);
    Send k;
    k.s.machine.line_specs[0] = c.line;
    k.s.machine.line().outlives = !c.lossless;
    std::string data = pattern_bytes(20000);
    write_file(k.path("f"), data);
    k.peer.init = peer_init('Y', '3', 94, 1000, false, c.receiver_streams);
    k.peer.check_after_init = 3;
    k.peer.start(k);
    auto plain = k.answer;
    size_t answered = 0;
    k.answer = [&](const SeenPacket& p) {
      std::string a = plain(p);
      if (p.type == 'D' && c.streams) return std::string();
      ++answered;
      return a;
    };
    ASSERT_EQ(k.transfer(3, "f"), 1);
    EXPECT_EQ(k.seen[0].data.back(), c.whatami);
    EXPECT_EQ(k.peer.files[0], data);
    EXPECT_GT(k.of_type('D').size(), 20u);
    EXPECT_EQ(answered == 4, c.streams);  // S, F, Z, B
  }
  // An E from the receiver (here already behind its ACK to F) ends the
  // stream.
  Send k;
  k.s.machine.line_specs[0] = "exec:kermit -r";
  k.s.machine.line().outlives = false;
  write_file(k.path("f"), pattern_bytes(20000));
  k.peer.init = peer_init('Y', '1', 94, 1000, false, true);
  k.peer.start(k);
  auto plain = k.answer;
  k.answer = [&](const SeenPacket& p) {
    if (p.type == 'D') return std::string();
    std::string a = plain(p);
    return p.type == 'F' ? a + kermit_packet('E', 2, "Disk full") : a;
  };
  TransferOutcome out = k.outcome(3, "f");
  EXPECT_EQ(out.result, TransferResult::kFailed);
  EXPECT_TRUE(k.of_type('Z').empty());
  EXPECT_EQ(k.of_type('D').size(), 1u);
  EXPECT_STREQ(k.s.ctx.transfer.kermit.text, "Disk full");
}

}  // namespace
}  // namespace orn::test
