// ORN's Kermit engine against the real peers, C-Kermit and G-Kermit, both
// ways, over two pseudo-terminal pairs joined by the relay:
//     peer <-> pty pair A <-> relay <-> pty pair B <-> ORN (headless host)
// The peer runs with the flush shim preloaded: a Kermit that flushes its
// pty's output when it ends would otherwise throw away its last packet
// before the relay has read it, which a real UART would have sent.
// Every file is compared byte for byte; text runs check the line ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "serial/comm.h"
#include "tests/support/pty_link.h"
#include "transfer/engines.h"
#include "transfer/kermit/kermit_init.h"
#include "transfer/kermit/kermit_packet.h"
#include "transfer/run_transfer.h"
#include "transfer/transfer_state.h"

namespace orn::test {
namespace {

// A text file with LF line ends, as both Linux sides keep it; CR LF is
// only the form on the wire.
std::string text_lines(const char* end, int lines = 3000) {
  std::string s;
  char line[96];
  for (int i = 0; i < lines; ++i) {
    snprintf(line, sizeof line, "%05d the quick brown fox # jumps & over ~ the lazy dog%s", i, end);
    s += line;
  }
  return s;
}

bool is_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The Send-Init data the peer sent (its S packet, or its ACK to ORN's)
// in the first bytes ORN received: the first S or Y packet with a data
// field, past LEN SEQ TYPE and before its type 1 check.
std::string first_init(const std::string& first_bytes) {
  std::string s;
  for (char c : first_bytes) s += static_cast<char>(c & 0x7F);
  for (size_t mark = s.find('\x01'); mark != std::string::npos; mark = s.find('\x01', mark + 1)) {
    size_t eol = s.find('\r', mark);
    if (eol == std::string::npos) break;
    if (eol > mark + 14 && (s[mark + 3] == 'S' || s[mark + 3] == 'Y'))
      return s.substr(mark + 4, eol - mark - 5);
  }
  return {};
}

struct Link {
  PtyPair a, b;
  std::unique_ptr<Relay> relay;
  TempDir peer_dir, orn_dir;
  HostRig rig;
  std::string first_bytes;  // the start of what ORN received

  explicit Link(long one_in = 0) {
    relay = std::make_unique<Relay>(a, b, one_in, 20000);
    std::string error;
    if (!rig.open(b.slave_path, error)) ADD_FAILURE() << error;
    setenv("KERMIT_DIR", orn_dir.path.c_str(), 1);
    RxTap tap;
    tap.arg = this;
    tap.fn = [](void* arg, const uint8_t* data, size_t n) {
      auto* link = static_cast<Link*>(arg);
      size_t room = 400 - std::min<size_t>(400, link->first_bytes.size());
      link->first_bytes.append(reinterpret_cast<const char*>(data), std::min(n, room));
    };
    comm_add_tap(rig.ctx(), tap);
  }
  std::string peer_init() const { return first_init(first_bytes); }
  // 7 data bits and even parity on ORN's side.
  void seven_even() {
    rig.ctx().settings.word_length_code = 2;
    rig.ctx().settings.parity_code = 3;
    comm_setup_line(rig.ctx());
  }
};

struct Case {
  const char* name;
  const char* peer;  // the peer's command, with %s for the file when it sends
  bool text;
  int parity;            // 0 or even (3) on ORN's side
  const char* settings;  // C-Kermit commands, or nullptr
  char chkt;             // the check type the peer's Send-Init must name, or 0
  int long_packets;      // 1 or 0: what the peer must announce; -1: either
};

// Both Kermits talk over their controlling terminal: the peer gets the
// pty as its own (setsid -c) and is waited for (-w).  C-Kermit takes its
// settings from a command file named first: its -C commands come after
// the Send-Init has gone.
std::string command(const Case& c, const char* file, const TempDir& dir) {
  std::string cmd = c.peer;
  if (c.settings) {
    write_file(dir.file("ck.ini"), c.settings);
    cmd.insert(cmd.find(' '), " ck.ini");
  }
  size_t at = cmd.find("%s");
  if (at != std::string::npos) cmd.replace(at, 2, file);
  return "setsid -w -c " + cmd;
}

// What the peer announced is what the case is about.
void check_peer_init(const Case& c, const Link& link) {
  std::string init = link.peer_init();
  ASSERT_GT(init.size(), 9u) << init;
  kermit::PeerParams p =
      kermit::parse_send_init(reinterpret_cast<const uint8_t*>(init.data()), init.size());
  if (c.chkt) {
    EXPECT_EQ(init[7], c.chkt) << init;
  }
  if (c.long_packets >= 0) {
    EXPECT_EQ(p.long_packets && p.maxlx > 94, c.long_packets == 1) << init;
  }
  if (c.parity) {
    EXPECT_TRUE(init[6] == 'Y' || init[6] == '&') << init;
  }
}

// A row of the page as text, where the panel draws.
std::string panel_row(Context& ctx, int row) {
  std::string t;
  for (int col = 0; col < 80; ++col)
    t += static_cast<char>(ctx.plat.video()[((row - 1) * 80 + col) * 2]);
  return t;
}

// The peer sends; ORN receives into KERMIT_DIR.
void peer_to_orn(const Case& c) {
  SCOPED_TRACE(c.name);
  Link link;
  ASSERT_TRUE(link.a.ok() && link.b.ok());
  if (c.parity) link.seven_even();
  std::string data = c.text ? text_lines("\n") : pattern_bytes(300000);
  write_file(link.peer_dir.file("data.bin"), data);
  PeerProcess peer(link.a, command(c, "data.bin", link.peer_dir), link.peer_dir.path);
  int ok = run_transfer(link.rig.ctx(), kProtoKermit, false, {.text = c.text}).result ==
           TransferResult::kCompleted;
  EXPECT_EQ(peer.wait(60), 0) << peer.log();
  EXPECT_EQ(ok, 1) << link.rig.ctx().transfer.kermit.text;
  // The peer's attribute packet gave the length, so the panel counted
  // against it to the end.
  EXPECT_NE(panel_row(link.rig.ctx(), 16).find("100%"), std::string::npos)
      << panel_row(link.rig.ctx(), 16);
  check_peer_init(c, link);
  std::string got = read_file(link.orn_dir.file("data.bin"));
  std::string want = data;
  EXPECT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want);
}

// ORN sends; the peer receives in its directory.
void orn_to_peer(const Case& c) {
  SCOPED_TRACE(c.name);
  Link link;
  ASSERT_TRUE(link.a.ok() && link.b.ok());
  if (c.parity) link.seven_even();
  std::string data = c.text ? text_lines("\n") : pattern_bytes(300000);
  std::string path = link.orn_dir.file("Data.Bin");
  write_file(path, data);
  PeerProcess peer(link.a, command(c, "", link.peer_dir), link.peer_dir.path);
  int ok =
      run_transfer(link.rig.ctx(), kProtoKermit, true, {.name = path, .text = c.text}).result ==
      TransferResult::kCompleted;
  EXPECT_EQ(peer.wait(60), 0) << peer.log();
  EXPECT_EQ(ok, 1) << link.rig.ctx().transfer.kermit.text;
  check_peer_init(c, link);
  // Sent in its own case; the peers keep a name that is not all capitals.
  std::string got = read_file(link.peer_dir.file("Data.Bin"));
  std::string want = data;
  EXPECT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want);
}

TEST(KermitInterop, CkermitSendsToOrn) {
  const Case cases[] = {
      {"binary", "kermit -Y -q -i -s %s", false, 0, nullptr, 0, 1},
      {"text", "kermit -Y -q -T -s %s", true, 0, nullptr, 0, 1},
      {"check 1", "kermit -Y -q -i -s %s", false, 0, "set block-check 1\n", '1', 1},
      {"check 2", "kermit -Y -q -i -s %s", false, 0, "set block-check 2\n", '2', 1},
      {"check 3", "kermit -Y -q -i -s %s", false, 0, "set block-check 3\n", '3', 1},
      {"short packets only", "kermit -Y -q -i -s %s", false, 0,
       "set send packet-length 90\nset receive packet-length 90\n", 0, -1},
      {"even parity", "kermit -Y -q -p e -i -s %s", false, 3, nullptr, 0, -1},
  };
  for (const Case& c : cases) peer_to_orn(c);
}

TEST(KermitInterop, OrnSendsToCkermit) {
  const Case cases[] = {
      {"binary, long packets", "kermit -Y -q -e 1024 -i -r", false, 0, nullptr, 0, 1},
      {"text", "kermit -Y -q -T -r", true, 0, nullptr, 0, -1},
      {"text, told in the attributes", "kermit -Y -q -r", true, 0, nullptr, 0, -1},
      {"short packets", "kermit -Y -q -i -r", false, 0, "set receive packet-length 94\n", 0, 0},
      {"check 3 asked", "kermit -Y -q -i -r", false, 0, "set block-check 3\n", 0, -1},
      {"even parity", "kermit -Y -q -p e -i -r", false, 3, nullptr, 0, -1},
  };
  for (const Case& c : cases) orn_to_peer(c);
}

TEST(KermitInterop, GkermitBothWays) {
  const Case to_orn[] = {
      {"binary", "gkermit -q -i -s %s", false, 0, nullptr, 0, -1},
      {"text", "gkermit -q -T -s %s", true, 0, nullptr, 0, -1},
      {"even parity", "gkermit -q -p e -i -s %s", false, 3, nullptr, 0, -1},
  };
  for (const Case& c : to_orn) peer_to_orn(c);
  const Case to_peer[] = {
      {"binary", "gkermit -q -i -r", false, 0, nullptr, 0, -1},
      {"text", "gkermit -q -T -r", true, 0, nullptr, 0, -1},
      // Neither mode given: ORN's attributes say which.
      {"text, told in the attributes", "gkermit -q -r", true, 0, nullptr, 0, -1},
      {"binary, told in the attributes", "gkermit -q -r", false, 0, nullptr, 0, -1},
      {"even parity", "gkermit -q -p e -i -r", false, 3, nullptr, 0, -1},
  };
  for (const Case& c : to_peer) orn_to_peer(c);
}

// An empty file goes and arrives as an empty file, with a true verdict,
// both ways and with both peers.
TEST(KermitInterop, EmptyFileBothWays) {
  for (const char* peer : {"kermit -Y -q", "gkermit -q"}) {
    SCOPED_TRACE(peer);
    {
      Link link;
      ASSERT_TRUE(link.a.ok() && link.b.ok());
      write_file(link.peer_dir.file("empty.dat"), "");
      PeerProcess p(link.a, std::string("setsid -w -c ") + peer + " -i -s empty.dat",
                    link.peer_dir.path);
      TransferOutcome out = run_transfer(link.rig.ctx(), kProtoKermit, false, {});
      EXPECT_EQ(p.wait(60), 0) << p.log();
      EXPECT_TRUE(out.done) << link.rig.ctx().transfer.kermit.text;
      EXPECT_EQ(out.stored, 1);
      ASSERT_TRUE(is_file(link.orn_dir.file("empty.dat")));
      EXPECT_EQ(read_file(link.orn_dir.file("empty.dat")), "");
    }
    {
      Link link;
      ASSERT_TRUE(link.a.ok() && link.b.ok());
      std::string path = link.orn_dir.file("empty.dat");
      write_file(path, "");
      PeerProcess p(link.a, std::string("setsid -w -c ") + peer + " -i -r", link.peer_dir.path);
      TransferOutcome out = run_transfer(link.rig.ctx(), kProtoKermit, true, {.name = path});
      EXPECT_EQ(p.wait(60), 0) << p.log();
      EXPECT_TRUE(out.done) << link.rig.ctx().transfer.kermit.text;
      EXPECT_EQ(out.stored, 1);
      ASSERT_TRUE(is_file(link.peer_dir.file("empty.dat"))) << p.log();
      EXPECT_EQ(read_file(link.peer_dir.file("empty.dat")), "");
    }
  }
}

// One byte in 20,000 dropped, doubled or changed on its way, both ways:
// each file arrives whole, or the side that fails says so.
TEST(KermitInterop, CorruptingRelay) {
  for (bool orn_sends : {false, true}) {
    SCOPED_TRACE(orn_sends ? "ORN sends" : "ORN receives");
    Link link(20000);
    ASSERT_TRUE(link.a.ok() && link.b.ok());
    std::string data = pattern_bytes(400000, orn_sends ? 11 : 12);
    std::string from = orn_sends ? link.orn_dir.file("data.bin") : link.peer_dir.file("data.bin");
    write_file(from, data);
    const char* cmd = orn_sends ? "setsid -w -c kermit -Y -q -e 1024 -i -r"
                                : "setsid -w -c kermit -Y -q -i -s data.bin";
    PeerProcess peer(link.a, cmd, link.peer_dir.path);
    int ok = orn_sends ? run_transfer(link.rig.ctx(), kProtoKermit, true, {.name = from}).result ==
                             TransferResult::kCompleted
                       : run_transfer(link.rig.ctx(), kProtoKermit, false, {}).result ==
                             TransferResult::kCompleted;
    int peer_status = peer.wait(120);
    EXPECT_GT(link.relay->faults(), 5);
    std::string got =
        read_file(orn_sends ? link.peer_dir.file("data.bin") : link.orn_dir.file("data.bin"));
    if (ok == 1) {
      EXPECT_TRUE(got == data) << "ORN reported success for a damaged file";
    }
    if (peer_status == 0) {
      EXPECT_TRUE(got == data) << "the peer reported success for a damaged file";
    }
    EXPECT_EQ(ok, 1) << link.rig.ctx().transfer.kermit.text << " " << link.relay->faults();
  }
}

// ORN on a program line (the peer on a pty of ORN's own, as `exec:`
// runs it), which loses nothing, so ORN offers streaming both ways.  The
// peer's Send-Init says whether it does; the packets it sent show whether
// the transfer streamed when ORN sends (a receiver that streams answers
// only S, F, A, Z, B), and gkermit's log what it read in ORN's Send-Init
// and, as sender, whether it streamed.
struct ProgramLink {
  TempDir dir, orn_dir;
  HostRig rig;
  std::string types;  // the type of each packet the peer sent
  std::string first;  // the first bytes it sent
  int after_mark = -1;

  // After the peer's file is in place: the peer starts with the line.
  void open(const std::string& peer) {
    std::string spec =
        "exec:cd '" + dir.path + "' && LD_PRELOAD=" + ORN_FLUSH_SHIM + " exec " + peer;
    std::string error;
    if (!rig.open(spec, error)) ADD_FAILURE() << error;
    setenv("KERMIT_DIR", orn_dir.path.c_str(), 1);
    RxTap tap;
    tap.arg = this;
    tap.fn = [](void* arg, const uint8_t* data, size_t n) {
      static_cast<ProgramLink*>(arg)->saw(data, n);
    };
    comm_add_tap(rig.ctx(), tap);
  }
  void saw(const uint8_t* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (first.size() < 400) first += static_cast<char>(data[i]);
      if (data[i] == kermit::kMark) {
        after_mark = 0;
      } else if (after_mark >= 0 && ++after_mark == 3) {
        types += static_cast<char>(data[i]);
        after_mark = -1;
      }
    }
  }
  size_t count(char type) const { return std::count(types.begin(), types.end(), type); }
};

// A name the peer turned into Kermit's normal form (capitals) is stored in
// lower case, as Kermit's receivers here do; one sent literally keeps its
// case.  Neither is a rename to tell.
TEST(KermitInterop, NormalFormNamesAreStoredInLowerCase) {
  struct Case {
    const char* peer;
    const char* sent;  // the peer's file
    const char* stored;
  };
  const Case cases[] = {
      {"kermit -Y -q -i -s LongFileName.data", "LongFileName.data", "longfilename.data"},
      {"gkermit -q -i -s LongFileName.data", "LongFileName.data", "longfilename.data"},
      {"gkermit -q -i -P -s LongFileName.data", "LongFileName.data", "LongFileName.data"},
      {"gkermit -q -i -P -s 'My Report v2.bin'", "My Report v2.bin", "My Report v2.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.peer);
    ProgramLink link;
    write_file(link.dir.file(c.sent), "contents\n");
    link.open(c.peer);
    Watchdog dog(60);
    TransferOutcome out = run_transfer(link.rig.ctx(), kProtoKermit, false, {});
    EXPECT_TRUE(out.done) << out.note;
    EXPECT_EQ(out.note, "");
    EXPECT_EQ(read_file(link.orn_dir.file(c.stored)), "contents\n");
  }
}

TEST(KermitInterop, StreamingOnAProgramLineWhenThePeerOffersIt) {
  struct Case {
    const char* name;
    const char* peer;
    bool orn_sends;
    bool offers;  // the peer offers streaming; it streams when ORN sends
    int window;   // the sliding-window slots the peer offers (ORN's receiver uses them)
  };
  const Case cases[] = {
      {"gkermit receives", "gkermit -d dbg.log -q -i -r", true, true, 1},
      {"gkermit receives, streaming off", "gkermit -d dbg.log -q -S -i -r", true, false, 1},
      {"gkermit sends", "gkermit -d dbg.log -q -i -s data.bin", false, true, 1},
      {"gkermit sends, streaming off", "gkermit -d dbg.log -q -S -i -s data.bin", false, false, 1},
      {"C-Kermit receives", "kermit -Y -q -i -r", true, true, 30},
      {"C-Kermit sends", "kermit -Y -q -i -s data.bin", false, true, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramLink link;
    std::string data = pattern_bytes(300000, 3);
    std::string from = c.orn_sends ? link.orn_dir.file("data.bin") : link.dir.file("data.bin");
    write_file(from, data);
    link.open(c.peer);
    Watchdog dog(60);
    TransferOutcome out =
        run_transfer(link.rig.ctx(), kProtoKermit, c.orn_sends, {.name = c.orn_sends ? from : ""});
    EXPECT_TRUE(out.done) << out.note;
    std::string to = c.orn_sends ? link.dir.file("data.bin") : link.orn_dir.file("data.bin");
    EXPECT_TRUE(read_file(to) == data);
    std::string init = first_init(link.first);
    kermit::PeerParams p =
        kermit::parse_send_init(reinterpret_cast<const uint8_t*>(init.data()), init.size());
    EXPECT_EQ(p.streaming, c.offers) << init;
    EXPECT_EQ(p.window, c.window) << init;
    EXPECT_TRUE(p.long_packets && p.attributes) << init;
    if (c.orn_sends) {
      // 300000 bytes in packets of at most 9024: more than 33 answers
      // when every data packet is acknowledged.
      EXPECT_EQ(link.count('Y') == 5, c.offers) << link.types;
    }
    std::string log = read_file(link.dir.file("dbg.log"));
    if (!log.empty()) {
      // WHATAMI 42 (valid, streaming, binary) both ways.
      EXPECT_NE(log.find("spar whatami = 0x2a"), std::string::npos) << "what ORN offered";
      // gkermit as sender logs each look at its input while it streams.
      if (!c.orn_sends) {
        EXPECT_EQ(log.find("input streaming") != std::string::npos, c.offers) << "streamed";
      }
      EXPECT_NE(log.find("spar attributes=1 longpackets=1"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace orn::test
