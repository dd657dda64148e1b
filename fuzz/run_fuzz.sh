#!/bin/sh
# Builds the fuzzers with clang (libFuzzer, ASan, UBSan) into their own
# build directory and runs them for SECONDS in all (default 60): the
# terminal gets two fifths, the configuration reader, the ZMODEM frame
# readers and the login script reader a fifth each, less the tenth the
# telnet codec takes from the script reader's.
#   fuzz/run_fuzz.sh 60
set -e
seconds=${1:-60}
term_seconds=$((seconds * 2 / 5))
config_seconds=$((seconds / 5))
zmodem_seconds=$((seconds / 5))
telnet_seconds=$((seconds / 10))
script_seconds=$((seconds - term_seconds - config_seconds - zmodem_seconds - telnet_seconds))
[ "$config_seconds" -ge 1 ] || config_seconds=1
[ "$zmodem_seconds" -ge 1 ] || zmodem_seconds=1
[ "$script_seconds" -ge 1 ] || script_seconds=1
[ "$telnet_seconds" -ge 1 ] || telnet_seconds=1
[ "$term_seconds" -ge 1 ] || term_seconds=1
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
cmake -S "$root" -B "$build" -DORN_FUZZ=ON -DORN_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" --target fuzz_term fuzz_config fuzz_zmodem fuzz_script fuzz_telnet -j2
mkdir -p "$build/corpus_term" "$build/corpus_config" "$build/corpus_zmodem" \
  "$build/corpus_script" "$build/corpus_telnet"
"$build/fuzz_term" -max_total_time="$term_seconds" -max_len=4096 -timeout=20 \
  -dict="$root/fuzz/term.dict" "$build/corpus_term"
"$build/fuzz_config" -max_total_time="$config_seconds" -max_len=4096 -timeout=20 \
  -dict="$root/fuzz/config.dict" "$build/corpus_config"
"$build/fuzz_zmodem" -max_total_time="$zmodem_seconds" -max_len=4096 -timeout=20 \
  -dict="$root/fuzz/zmodem.dict" "$build/corpus_zmodem"
"$build/fuzz_script" -max_total_time="$script_seconds" -max_len=4096 -timeout=20 \
  -dict="$root/fuzz/script.dict" "$build/corpus_script"
"$build/fuzz_telnet" -max_total_time="$telnet_seconds" -max_len=4096 -timeout=20 \
  "$build/corpus_telnet"
