// Seconds to move an 8 MiB file (ORN_BENCH_KERMIT_SIZE bytes) of random
// bytes each way between ORN's Kermit engine and C-Kermit, beside C-Kermit
// to C-Kermit over the same link (two pty pairs and the relay) with what
// ORN's engine speaks: window 1, streaming off, 1024-byte packets.  The
// ratios ORN / C-Kermit are the figures to watch (goal: at most 1.1);
// C-Kermit's streaming time is printed beside them as a later mark.  The
// four runs take turns ORN_BENCH_KERMIT_ROUNDS times (default 3) and each
// figure is the best of its rounds, so a busy machine weighs on all alike.
//
//   build/orn_bench --benchmark_filter=Kermit
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>

#ifndef ORN_FLUSH_SHIM
#define ORN_FLUSH_SHIM ""
#endif
#include "bench/transfer_bench.h"
#include "tests/support/pty_link.h"
#include "transfer/engines.h"
#include "transfer/run_transfer.h"

namespace {

using orn::test::HostRig;
using orn::test::PeerProcess;
using orn::test::PtyPair;
using orn::test::Relay;
using orn::test::TempDir;

// C-Kermit reads its settings from a command file named first (its -C
// commands come too late for the Send-Init).
const char* kReceiver = "setsid -w -c kermit ck.ini -Y -q -e 1024 -i -r";
const char* kSender = "setsid -w -c kermit ck.ini -Y -q -i -s data.bin";
const char* kPlain = "set window 1\nset streaming off\nset receive packet-length 1024\n";
const char* kStreaming = "set reliable on\nset streaming on\nset receive packet-length 1024\n";

using orn::bench::env_number;
using orn::bench::seconds_since;

// ORN on one end, C-Kermit on the other; < 0 when the file did not arrive.
double orn_with_ckermit(const std::string& data, bool orn_sends) {
  PtyPair a, b;
  Relay relay(a, b);
  TempDir peer_dir, orn_dir;
  HostRig rig;
  std::string error;
  if (!rig.open(b.slave_path, error)) return -1;
  setenv("KERMIT_DIR", orn_dir.path.c_str(), 1);
  orn::test::write_file(peer_dir.file("ck.ini"), "");
  std::string from = (orn_sends ? orn_dir : peer_dir).file("data.bin");
  orn::test::write_file(from, data);
  auto t0 = std::chrono::steady_clock::now();
  PeerProcess peer(a, orn_sends ? kReceiver : kSender, peer_dir.path);
  int ok = orn_sends
               ? orn::run_transfer(rig.ctx(), orn::kProtoKermit, true, {.name = from}).result ==
                     orn::TransferResult::kCompleted
               : orn::run_transfer(rig.ctx(), orn::kProtoKermit, false, {}).result ==
                     orn::TransferResult::kCompleted;
  int status = peer.wait(600);
  double s = seconds_since(t0);
  std::string got = orn::test::read_file(
      (orn_sends ? peer_dir : orn_dir).file(orn_sends ? "data.bin" : "DATA.BIN"));
  return ok == 1 && status == 0 && got == data ? s : -1;
}

double ckermit_with_ckermit(const std::string& data, const char* settings) {
  PtyPair a, b;
  Relay relay(a, b);
  TempDir from, to;
  orn::test::write_file(from.file("data.bin"), data);
  orn::test::write_file(from.file("ck.ini"), settings);
  orn::test::write_file(to.file("ck.ini"), settings);
  auto t0 = std::chrono::steady_clock::now();
  PeerProcess receiver(b, kReceiver, to.path);
  PeerProcess sender(a, kSender, from.path);
  int s1 = sender.wait(600), s2 = receiver.wait(600);
  double s = seconds_since(t0);
  return s1 == 0 && s2 == 0 && orn::test::read_file(to.file("data.bin")) == data ? s : -1;
}

void BM_KermitAgainstCkermit(benchmark::State& state) {
  std::string data = orn::test::pattern_bytes(env_number("ORN_BENCH_KERMIT_SIZE", 8u << 20), 5);
  size_t rounds = env_number("ORN_BENCH_KERMIT_ROUNDS", 3);
  const std::vector<std::function<double()>> runs = {
      [&] { return orn_with_ckermit(data, true); },
      [&] { return orn_with_ckermit(data, false); },
      [&] { return ckermit_with_ckermit(data, kPlain); },
      [&] { return ckermit_with_ckermit(data, kStreaming); },
  };
  for (auto _ : state) {
    std::vector<double> best = orn::bench::best_of_rounds(runs, rounds);
    if (best.empty()) {
      state.SkipWithError("a transfer failed");
      return;
    }
    state.SetIterationTime(best[0] + best[1]);
    state.counters["orn_send_s"] = best[0];
    state.counters["orn_receive_s"] = best[1];
    state.counters["ckermit_w1_s"] = best[2];
    state.counters["send_ratio"] = best[0] / best[2];
    state.counters["receive_ratio"] = best[1] / best[2];
    state.counters["ckermit_streaming_s"] = best[3];
  }
}
BENCHMARK(BM_KermitAgainstCkermit)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
