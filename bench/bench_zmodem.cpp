// Seconds to move an 8 MiB file (ORN_BENCH_ZMODEM_SIZE bytes) and a batch
// of 50 small files each way between ORN's ZMODEM engines and lrzsz,
// beside sz to rz over the same link (two pty pairs and the relay, peers
// with the flush shim).  The ratios ORN / lrzsz are the figures to watch
// (goal: at most 1.0 each way).  The runs take turns
// ORN_BENCH_ZMODEM_ROUNDS times (default 3); each figure is the best of
// its rounds, so a busy machine weighs on all alike.
//
//   build/orn_bench --benchmark_filter=Zmodem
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

using orn::bench::env_number;
using orn::bench::seconds_since;

struct Set {
  std::vector<std::string> names, data;
  std::string list() const {
    std::string l;
    for (const auto& n : names) l += " " + n;
    return l;
  }
};

Set one_file(size_t size) { return {{"data.bin"}, {orn::test::pattern_bytes(size, 5)}}; }

Set batch(int n) {
  Set s;
  for (int i = 0; i < n; ++i) {
    s.names.push_back("f" + std::to_string(100 + i) + ".dat");
    s.data.push_back(orn::test::pattern_bytes(2000 + 311 * i, i + 1));
  }
  return s;
}

void put(const TempDir& d, const Set& s) {
  for (size_t i = 0; i < s.names.size(); ++i) orn::test::write_file(d.file(s.names[i]), s.data[i]);
}

bool arrived(const TempDir& d, const Set& s) {
  for (size_t i = 0; i < s.names.size(); ++i)
    if (orn::test::read_file(d.file(s.names[i])) != s.data[i]) return false;
  return true;
}

// ORN on one end, lrzsz on the other; < 0 when the files did not arrive.
double orn_with_lrzsz(const Set& set, bool orn_sends) {
  PtyPair a, b;
  Relay relay(a, b);
  TempDir peer_dir, orn_dir;
  HostRig rig;
  std::string error;
  if (!rig.open(b.slave_path, error)) return -1;
  put(orn_sends ? orn_dir : peer_dir, set);
  char old[4096];
  if (!::getcwd(old, sizeof old) || ::chdir(orn_dir.path.c_str()) != 0) return -1;
  auto t0 = std::chrono::steady_clock::now();
  PeerProcess peer(a, orn_sends ? "rz -q" : "sz -q" + set.list(), peer_dir.path);
  std::string pattern = set.names.size() == 1 ? set.names[0] : "*.dat";
  int ok = orn_sends
               ? orn::run_transfer(rig.ctx(), orn::kProtoZmodem, true, {.name = pattern.c_str()})
                         .result == orn::TransferResult::kCompleted
               : orn::run_transfer(rig.ctx(), orn::kProtoZmodem, false, {}).result ==
                     orn::TransferResult::kCompleted;
  int status = peer.wait(600);
  double s = seconds_since(t0);
  if (::chdir(old) != 0) return -1;
  return ok == 1 && status == 0 && arrived(orn_sends ? peer_dir : orn_dir, set) ? s : -1;
}

double sz_to_rz(const Set& set) {
  PtyPair a, b;
  Relay relay(a, b);
  TempDir from, to;
  put(from, set);
  auto t0 = std::chrono::steady_clock::now();
  PeerProcess receiver(b, "rz -q", to.path);
  PeerProcess sender(a, "sz -q" + set.list(), from.path);
  int s1 = sender.wait(600), s2 = receiver.wait(600);
  double s = seconds_since(t0);
  return s1 == 0 && s2 == 0 && arrived(to, set) ? s : -1;
}

void run(benchmark::State& state, const Set& set) {
  size_t rounds = env_number("ORN_BENCH_ZMODEM_ROUNDS", 3);
  const std::vector<std::function<double()>> runs = {
      [&] { return orn_with_lrzsz(set, true); },
      [&] { return orn_with_lrzsz(set, false); },
      [&] { return sz_to_rz(set); },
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
    state.counters["sz_rz_s"] = best[2];
    state.counters["send_ratio"] = best[0] / best[2];
    state.counters["receive_ratio"] = best[1] / best[2];
  }
}

void BM_ZmodemOneFile(benchmark::State& state) {
  run(state, one_file(env_number("ORN_BENCH_ZMODEM_SIZE", 8u << 20)));
}
void BM_ZmodemBatch50(benchmark::State& state) { run(state, batch(50)); }

BENCHMARK(BM_ZmodemOneFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ZmodemBatch50)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
