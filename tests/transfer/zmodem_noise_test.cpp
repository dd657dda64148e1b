// The ZMODEM receiver on a noisy line: sz sends to ORN through the relay,
// which corrupts or drops one byte in N in both directions, and beside it
// sz sends to rz on the same relay and seed.  Every run ORN ends is either
// "Done." with the file whole or "Failed" with a true part of it kept, and
// wherever rz gets the file through, ORN does too.  The line's speed
// setting stays at the program's 1200 bps while the pty runs far faster,
// so much more data is on its way after each request than the setting
// suggests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <future>
#include <memory>
#include <ostream>

#include "serial/comm.h"
#include "tests/support/pty_link.h"
#include "transfer/run_transfer.h"
#include "transfer/transfer_protocols.h"

namespace orn {
namespace {

using test::Fault;
using test::HostRig;
using test::PeerProcess;
using test::PtyPair;
using test::Relay;
using test::TempDir;

struct NoiseCase {
  Fault kind;
  long one_in;
  size_t size;
  unsigned seed;
};

void PrintTo(const NoiseCase& c, std::ostream* os) {
  *os << (c.kind == Fault::kDrop ? "dropping" : "corrupting") << " one byte in " << c.one_in << ", "
      << c.size << " bytes, seed " << c.seed;
}

struct Outcome {
  bool done = false;
  std::string got;
};

// sz to rz: the pair ORN is measured against.  rz waits as long as ORN
// does (three seconds) before it asks again for what a lost answer held.
Outcome peer_pair(const NoiseCase& c, const std::string& data) {
  PtyPair a, b;
  Relay relay(a, b, c.one_in, c.seed, c.kind);
  TempDir from, to;
  test::write_file(from.file("noise.bin"), data);
  PeerProcess rz(b, "rz -q -t 30", to.path);
  PeerProcess sz(a, "sz -q noise.bin", from.path);
  Outcome run;
  run.done = rz.wait(180) == 0;
  sz.wait(30);
  run.got = test::read_file(to.file("noise.bin"));
  run.done = run.done && run.got == data;
  return run;
}

Outcome orn_receives(const NoiseCase& c, const std::string& data) {
  PtyPair a, b;
  Relay relay(a, b, c.one_in, c.seed, c.kind);
  HostRig rig;
  std::string error;
  EXPECT_TRUE(rig.open(b.slave_path, error)) << error;
  rig.ctx().settings.speed_bps = 1200;
  TempDir from, to;
  test::write_file(from.file("noise.bin"), data);
  PeerProcess sz(a, "sz -q noise.bin", from.path);
  char old[4096];
  if (!::getcwd(old, sizeof old)) old[0] = 0;
  EXPECT_EQ(::chdir(to.path.c_str()), 0);
  TransferOutcome out = run_transfer(rig.ctx(), kProtoZmodem, false, {});
  if (old[0]) {
    EXPECT_EQ(::chdir(old), 0);
  }
  sz.wait(30);
  Outcome run;
  run.done = out.done;
  run.got = test::read_file(to.file("noise.bin"));
  if (!out.done) {
    EXPECT_EQ(out.result, TransferResult::kFailed);
  }
  return run;
}

class ZmodemNoise : public ::testing::TestWithParam<NoiseCase> {};

TEST_P(ZmodemNoise, ReceiverGetsThroughWhereRzDoesAndNeverEndsFalsely) {
  const NoiseCase c = GetParam();
  const std::string data = test::pattern_bytes(c.size, c.seed + 40);
  // The pair runs on its own link meanwhile.
  std::future<Outcome> pair = std::async(std::launch::async, [&] { return peer_pair(c, data); });
  Outcome orn = orn_receives(c, data);
  Outcome peers = pair.get();
  if (orn.done) {
    EXPECT_TRUE(orn.got == data) << "Done, with " << orn.got.size() << " bytes that differ";
  } else {
    EXPECT_TRUE(data.compare(0, orn.got.size(), orn.got) == 0) << "the part kept is not the start";
  }
  if (peers.done) {
    EXPECT_TRUE(orn.done) << "rz got the file through, ORN kept " << orn.got.size() << " bytes";
  }
}

// Enough bytes for a few dozen faults at each rate; the seeds are ones on
// which a receiver that asks again for every broken subpacket in flight
// gives up.
constexpr size_t kRare = 1024 * 1024, kOften = 256 * 1024;

INSTANTIATE_TEST_SUITE_P(
    Relay, ZmodemNoise,
    ::testing::Values(
        NoiseCase{Fault::kCorrupt, 20000, kRare, 1}, NoiseCase{Fault::kCorrupt, 20000, kRare, 3},
        NoiseCase{Fault::kCorrupt, 20000, kRare, 4}, NoiseCase{Fault::kDrop, 20000, kRare, 2},
        NoiseCase{Fault::kDrop, 20000, kRare, 3}, NoiseCase{Fault::kDrop, 20000, kRare, 8},
        NoiseCase{Fault::kCorrupt, 2000, kOften, 2}, NoiseCase{Fault::kCorrupt, 2000, kOften, 5},
        NoiseCase{Fault::kDrop, 2000, kOften, 1}, NoiseCase{Fault::kDrop, 2000, kOften, 3}),
    [](const auto& info) {
      const NoiseCase& c = info.param;
      return std::string(c.kind == Fault::kDrop ? "Drop" : "Corrupt") + "OneIn" +
             std::to_string(c.one_in) + "Seed" + std::to_string(c.seed);
    });

}  // namespace
}  // namespace orn
