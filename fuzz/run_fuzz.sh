#!/bin/sh
# Builds the terminal fuzzer with clang (libFuzzer, ASan, UBSan) into its
# own build directory and runs it for SECONDS (default 60).
#   fuzz/run_fuzz.sh 60
set -e
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
cmake -S "$root" -B "$build" -DORN_FUZZ=ON -DORN_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" --target fuzz_term -j2
corpus="$build/corpus_term"
mkdir -p "$corpus"
"$build/fuzz_term" -max_total_time="$seconds" -max_len=4096 -timeout=20 \
  -dict="$root/fuzz/term.dict" "$corpus"
