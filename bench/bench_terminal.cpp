// Throughput of the terminal on the four generated workloads: the bytes
// handed to it as a replay does (parser and screen model on the test
// machine's page; no host display), the same through the receive ring as
// the main loop takes them, with capture on the ring's tap, the bare
// parser with a sink that does nothing (the floor any terminal built on it
// stands on), and libvterm (state and screen layers) on the same bytes.
//
// The workloads are made at start by the stream generator, found through
// ORN_VTSTREAMS (default: ../shared/bench/vtstreams.py beside the
// repository), ORN_BENCH_SIZE bytes each (default 8M).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/context.h"
#include "platform/host_files.h"
#include "platform/test_machine.h"
#include "serial/comm.h"
#include "serial/serial_state.h"
#include "terminal/replay.h"
#include "terminal/terminal.h"
#include "terminal/vt_parser.h"
#include "tools/capture.h"
#include "tools/tools_state.h"
#include "ui/screen.h"

#ifdef ORN_HAVE_VTERM
#include <vterm.h>
#endif

namespace {

const char* const kWorkloads[] = {"plain", "sgr", "cursor", "mixed"};

std::string env_or(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

std::string& workload(int i) {
  static std::string data[4];
  return data[i];
}

bool generate() {
  std::string script =
      env_or("ORN_VTSTREAMS", std::string(ORN_DATADIR) + "/../shared/bench/vtstreams.py");
  std::string size = env_or("ORN_BENCH_SIZE", "8M");
  char dir[] = "/tmp/orn_bench_XXXXXX";
  if (!mkdtemp(dir)) return false;
  std::string cmd = "python3 '" + script + "' -o " + dir + " -s " + size;
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "cannot run %s (set ORN_VTSTREAMS)\n", script.c_str());
    return false;
  }
  for (int i = 0; i < 4; ++i) {
    std::string path = std::string(dir) + "/" + kWorkloads[i] + ".vt";
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    workload(i) = ss.str();
    std::remove(path.c_str());
  }
  std::remove(dir);
  return true;
}

void BM_orn(benchmark::State& state) {
  const std::string& bytes = workload(static_cast<int>(state.range(0)));
  auto m = std::make_unique<orn::TestMachine>();
  auto ctx = std::make_unique<orn::Context>(*m);
  ctx->allocate_buffers();
  orn::detect_display(*ctx);
  orn::term_init(*ctx);
  orn::set_cursor(*ctx, 1, 1);
  for (auto _ : state) {
    orn::replay_bytes(*ctx, bytes);
    benchmark::DoNotOptimize(m->video()[160]);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes.size()));
  state.SetLabel(kWorkloads[state.range(0)]);
}
BENCHMARK(BM_orn)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The bytes on COM1 of the test machine, through the UART and the receive
// ring into the terminal, a run at a time as the main loop takes them.
void through_ring(orn::TestMachine& m, orn::Context& ctx, const std::string& bytes) {
  m.line_in(bytes);
  for (;;) {
    m.poll();
    if (!ctx.serial.ring.empty()) {
      const uint8_t* run = nullptr;
      size_t n = orn::comm_peek_run(ctx, &run, orn::kRingSize);
      orn::comm_take_run(ctx, orn::term_feed(ctx, run, n));
    } else if (!m.wait(orn::kForever)) {
      return;
    }
  }
}

std::unique_ptr<orn::Context> ring_context(orn::TestMachine& m) {
  auto ctx = std::make_unique<orn::Context>(m);
  ctx->allocate_buffers();
  orn::detect_display(*ctx);
  orn::term_init(*ctx);
  orn::comm_switch_port(*ctx, orn::kCom1Base);
  orn::set_cursor(*ctx, 1, 1);
  return ctx;
}

void BM_orn_ring(benchmark::State& state) {
  const std::string& bytes = workload(static_cast<int>(state.range(0)));
  auto m = std::make_unique<orn::TestMachine>();
  auto ctx = ring_context(*m);
  for (auto _ : state) {
    through_ring(*m, *ctx, bytes);
    benchmark::DoNotOptimize(m->video()[160]);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes.size()));
  state.SetLabel(kWorkloads[state.range(0)]);
}
BENCHMARK(BM_orn_ring)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The parser alone, telling a sink that does nothing.
class NoSink final : public orn::VtSink {
 public:
  size_t print(const uint8_t*, size_t n) override { return n; }
  void control(uint8_t) override {}
  void esc_dispatch(const orn::VtSequence&) override {}
  void csi_dispatch(const orn::VtSequence&) override {}
  void vt52_dispatch(uint8_t, uint8_t, uint8_t) override {}
};

void BM_parser_alone(benchmark::State& state) {
  const std::string& bytes = workload(static_cast<int>(state.range(0)));
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  orn::VtParser parser;
  NoSink sink;
  for (auto _ : state) {
    for (size_t at = 0; at < bytes.size(); at += 4096)
      parser.feed(data + at, std::min<size_t>(4096, bytes.size() - at), 0, sink);
    benchmark::DoNotOptimize(parser.pending());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes.size()));
  state.SetLabel(kWorkloads[state.range(0)]);
}
BENCHMARK(BM_parser_alone)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Through the ring with capture on: every byte also goes to a log file (a
// buffer a write; capture takes only regular files, so a scratch file
// emptied between rounds), through the same fast text path.
void BM_orn_capturing(benchmark::State& state) {
  const std::string& bytes = workload(static_cast<int>(state.range(0)));
  auto m = std::make_unique<orn::TestMachine>();
  auto ctx = ring_context(*m);
  char path[] = "/tmp/orn-capture-XXXXXX";
  int fd = mkstemp(path);
  const char* failure = fd < 0 ? "no scratch file" : orn::capture_open(*ctx, path);
  if (fd >= 0) {
    close(fd);
    unlink(path);
  }
  if (failure) {
    state.SkipWithError(failure);
    return;
  }
  for (auto _ : state) {
    through_ring(*m, *ctx, bytes);
    benchmark::DoNotOptimize(m->video()[160]);
    state.PauseTiming();
    if (std::FILE* f = ctx->tools.capture_file) {
      orn::truncate_file(f, 0);
      std::rewind(f);
    }
    state.ResumeTiming();
  }
  orn::capture_close(*ctx);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes.size()));
  state.SetLabel(kWorkloads[state.range(0)]);
}
BENCHMARK(BM_orn_capturing)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

#ifdef ORN_HAVE_VTERM
void BM_libvterm(benchmark::State& state) {
  const std::string& bytes = workload(static_cast<int>(state.range(0)));
  VTerm* vt = vterm_new(24, 80);
  vterm_set_utf8(vt, 0);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  for (auto _ : state) {
    // Fed in pieces as a program reading a line would.
    for (size_t at = 0; at < bytes.size(); at += 4096)
      vterm_input_write(vt, bytes.data() + at, std::min<size_t>(4096, bytes.size() - at));
  }
  vterm_free(vt);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes.size()));
  state.SetLabel(kWorkloads[state.range(0)]);
}
BENCHMARK(BM_libvterm)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!generate()) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
