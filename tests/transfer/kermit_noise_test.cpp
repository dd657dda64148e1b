// Kermit over a relay that drops or corrupts bytes with a fixed seed, ORN
// on either side of C-Kermit, each beside C-Kermit to C-Kermit on the same
// relay, rate and seed:
//     peer <-> pty pair A <-> relay <-> pty pair B <-> ORN or a second peer
// Where the peer pair gets through, ORN must too; whoever fails, nobody
// may report success for a file that differs.  C-Kermit runs without
// streaming, as on a line that may lose bytes (a pty opened as a line is
// one for ORN, so neither side streams there).
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "serial/comm.h"
#include "tests/support/pty_link.h"
#include "transfer/engines.h"
#include "transfer/run_transfer.h"
#include "transfer/transfer_state.h"

namespace orn::test {
namespace {

constexpr const char* kSettings = "set streaming off\n";
constexpr size_t kFileSize = 40000;

struct Noise {
  long one_in;
  Fault kind;
  unsigned seed;
};

std::string describe(const Noise& n) {
  return "1 in " + std::to_string(n.one_in) + (n.kind == Fault::kDrop ? " dropped" : " corrupted") +
         ", seed " + std::to_string(n.seed);
}

std::string peer_command(const TempDir& dir, const std::string& action) {
  write_file(dir.file("ck.ini"), kSettings);
  return "setsid -w -c kermit ck.ini -Y -q -i " + action;
}

// What one run gave: the verdict of each side and the file at the far end.
struct Verdicts {
  bool sender_done = false, receiver_done = false;
  std::string got;
};

void expect_no_false_success(const Verdicts& r, const std::string& data, const char* who) {
  if (r.sender_done) {
    EXPECT_TRUE(r.got == data) << who << ": the sender said done for a damaged file";
  }
  if (r.receiver_done) {
    EXPECT_TRUE(r.got == data) << who << ": the receiver said done for a damaged file";
  }
}

Verdicts peer_pair(const Noise& n, const std::string& data) {
  PtyPair a, b;
  Relay relay(a, b, n.one_in, n.seed, n.kind);
  TempDir from, to;
  write_file(from.file("data.bin"), data);
  PeerProcess receiver(b, peer_command(to, "-r"), to.path);
  PeerProcess sender(a, peer_command(from, "-s data.bin"), from.path);
  Verdicts r;
  r.sender_done = sender.wait(90) == 0;
  r.receiver_done = receiver.wait(30) == 0;
  r.got = read_file(to.file("data.bin"));
  return r;
}

// What the one file in `dir` holds (the peer chooses the name's case).
std::string only_file(const TempDir& dir) {
  std::string got;
  if (DIR* d = ::opendir(dir.path.c_str())) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') got = read_file(dir.file(e->d_name));
    ::closedir(d);
  }
  return got;
}

struct OrnVerdicts : Verdicts {
  TransferOutcome out;
};

OrnVerdicts with_orn(const Noise& n, const std::string& data, bool orn_sends) {
  PtyPair a, b;
  Relay relay(a, b, n.one_in, n.seed, n.kind);
  TempDir peer_dir, orn_dir;
  HostRig rig;
  std::string error;
  OrnVerdicts r;
  if (!rig.open(b.slave_path, error)) {
    ADD_FAILURE() << error;
    return r;
  }
  setenv("KERMIT_DIR", orn_dir.path.c_str(), 1);
  std::string from = orn_sends ? orn_dir.file("data.bin") : peer_dir.file("data.bin");
  write_file(from, data);
  PeerProcess peer(a, peer_command(peer_dir, orn_sends ? "-r" : "-s data.bin"), peer_dir.path);
  Watchdog dog(120);
  r.out = run_transfer(rig.ctx(), kProtoKermit, orn_sends, {.name = orn_sends ? from : ""});
  bool peer_done = peer.wait(30) == 0;
  r.sender_done = orn_sends ? r.out.done : peer_done;
  r.receiver_done = orn_sends ? peer_done : r.out.done;
  r.got = orn_sends ? read_file(peer_dir.file("data.bin")) : only_file(orn_dir);
  return r;
}

// The peer pair once, then ORN on each side, on the same relay and seed.
void ride_out(const Noise& n) {
  SCOPED_TRACE(describe(n));
  std::string data = pattern_bytes(kFileSize, n.seed);
  Verdicts pair = peer_pair(n, data);
  expect_no_false_success(pair, data, "C-Kermit to C-Kermit");
  for (bool orn_sends : {true, false}) {
    SCOPED_TRACE(orn_sends ? "ORN sends" : "ORN receives");
    OrnVerdicts orn = with_orn(n, data, orn_sends);
    expect_no_false_success(orn, data, "with ORN");
    if (pair.sender_done && pair.receiver_done) {
      EXPECT_TRUE(orn.out.done) << orn.out.note;
    }
    if (!orn.out.done) {
      EXPECT_FALSE(orn.out.note.empty()) << "a failure says why";
    }
  }
}

TEST(KermitNoise, CorruptedBytesAreRiddenOutAsByThePeerPair) {
  const Noise cases[] = {
      {20000, Fault::kCorrupt, 1},
      {2000, Fault::kCorrupt, 2},
      {2000, Fault::kCorrupt, 4},
  };
  for (const Noise& n : cases) ride_out(n);
}

TEST(KermitNoise, DroppedBytesAreRiddenOutAsByThePeerPair) {
  const Noise cases[] = {
      {20000, Fault::kDrop, 2},
      {2000, Fault::kDrop, 3},
      {2000, Fault::kDrop, 5},
  };
  for (const Noise& n : cases) ride_out(n);
}

// A long send at 1 in 2,000 has packets sent again after lost ACKs and
// errors: C-Kermit at its defaults must end with the file whole, or one
// side must say it failed.
TEST(KermitNoise, ALongSendIsWholeOrFailed) {
  constexpr size_t kLongFile = 512 * 1024;
  for (unsigned seed = 1; seed <= 5; ++seed) {
    Noise n{2000, Fault::kCorrupt, seed};
    SCOPED_TRACE(describe(n));
    std::string data = pattern_bytes(kLongFile, seed);
    OrnVerdicts orn = with_orn(n, data, true);
    expect_no_false_success(orn, data, "ORN to C-Kermit");
  }
}

}  // namespace
}  // namespace orn::test
