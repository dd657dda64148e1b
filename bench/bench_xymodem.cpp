// Seconds to move an 8 MiB file (ORN_BENCH_XY_SIZE bytes) of random bytes
// each way between ORN's XMODEM and YMODEM engines and lrzsz (sx/rx with
// 1K blocks and the CRC, sb/rb), beside lrzsz to lrzsz over the same link
// (two pty pairs and the relay of tests/support).  The ratios ORN / lrzsz
// are the figures to watch (goal: at most 1.1).  The runs take turns
// ORN_BENCH_XY_ROUNDS times (default 3) and each figure is the best of its
// rounds, so a busy machine weighs on all alike.
//
//   build/orn_bench --benchmark_filter=Xmodem
//   build/orn_bench --benchmark_filter=Ymodem
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

// The data arrived: whole for YMODEM, padded to whole blocks for XMODEM.
bool arrived(const std::string& got, const std::string& data, bool padded) {
  if (!padded) return got == data;
  return got.size() >= data.size() && got.size() - data.size() < 1024 &&
         got.compare(0, data.size(), data) == 0;
}

struct Protocol {
  const char* peer_send;     // lrzsz sending data.bin
  const char* peer_receive;  // lrzsz receiving into data.bin
  bool batch;
};

constexpr Protocol kXmodem{"sx -k data.bin", "rx -c data.bin", false};
constexpr Protocol kYmodem{"sb -k data.bin", "rb", true};

// The engines work in the current directory, as the dialogs do.
int orn_engine(orn::Context& ctx, const Protocol& p, bool orn_sends) {
  if (p.batch)
    return orn_sends ? orn::run_transfer(ctx, orn::kProtoYmodem, true,
                                         {.name = "data.bin", .block_size = 1024})
                               .result == orn::TransferResult::kCompleted
                     : orn::run_transfer(ctx, orn::kProtoYmodem, false, {}).result ==
                           orn::TransferResult::kCompleted;
  std::FILE* f = std::fopen("data.bin", orn_sends ? "rb" : "wb");
  if (!f) return 0;
  int r =
      orn_sends
          ? orn::run_transfer(ctx, orn::kProtoXmodem, true, {.block_size = 1024, .file = f})
                    .result == orn::TransferResult::kCompleted
          : orn::run_transfer(ctx, orn::kProtoXmodem, false, {.use_crc = true, .file = f}).result ==
                orn::TransferResult::kCompleted;
  std::fclose(f);
  return r;
}

// ORN on one end, lrzsz on the other; < 0 when the file did not arrive.
double orn_with_lrzsz(const std::string& data, const Protocol& p, bool orn_sends) {
  PtyPair a, b;
  Relay relay(a, b);
  TempDir peer_dir, orn_dir;
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd) || ::chdir(orn_dir.path.c_str()) != 0) return -1;
  HostRig rig;
  std::string error;
  double s = -1;
  if (rig.open(b.slave_path, error)) {
    orn::test::write_file((orn_sends ? orn_dir : peer_dir).file("data.bin"), data);
    auto t0 = std::chrono::steady_clock::now();
    PeerProcess peer(a, orn_sends ? p.peer_receive : p.peer_send, peer_dir.path);
    int ok = orn_engine(rig.ctx(), p, orn_sends);
    int status = peer.wait(600);
    s = seconds_since(t0);
    std::string got =
        orn::test::read_file(orn_sends ? peer_dir.file("data.bin") : orn_dir.file("data.bin"));
    if (ok != 1 || status != 0 || !arrived(got, data, !p.batch)) s = -1;
  }
  if (::chdir(cwd) != 0) return -1;
  return s;
}

double lrzsz_with_lrzsz(const std::string& data, const Protocol& p) {
  PtyPair a, b;
  Relay relay(a, b);
  TempDir from, to;
  orn::test::write_file(from.file("data.bin"), data);
  auto t0 = std::chrono::steady_clock::now();
  PeerProcess receiver(b, p.peer_receive, to.path);
  PeerProcess sender(a, p.peer_send, from.path);
  int s1 = sender.wait(600), s2 = receiver.wait(600);
  double s = seconds_since(t0);
  std::string got = orn::test::read_file(to.file("data.bin"));
  return s1 == 0 && s2 == 0 && arrived(got, data, !p.batch) ? s : -1;
}

void run_against_lrzsz(benchmark::State& state, const Protocol& p) {
  std::string data = orn::test::pattern_bytes(env_number("ORN_BENCH_XY_SIZE", 8u << 20), 9);
  size_t rounds = env_number("ORN_BENCH_XY_ROUNDS", 3);
  const std::vector<std::function<double()>> runs = {
      [&] { return orn_with_lrzsz(data, p, true); },
      [&] { return orn_with_lrzsz(data, p, false); },
      [&] { return lrzsz_with_lrzsz(data, p); },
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
    state.counters["lrzsz_s"] = best[2];
    state.counters["send_ratio"] = best[0] / best[2];
    state.counters["receive_ratio"] = best[1] / best[2];
  }
}

void BM_XmodemAgainstLrzsz(benchmark::State& state) { run_against_lrzsz(state, kXmodem); }
void BM_YmodemAgainstLrzsz(benchmark::State& state) { run_against_lrzsz(state, kYmodem); }
BENCHMARK(BM_XmodemAgainstLrzsz)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_YmodemAgainstLrzsz)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
