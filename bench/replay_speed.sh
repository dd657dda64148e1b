#!/bin/sh
# The whole program's replay speed on the stream generator's four
# workloads: `orn --replay F --dump-screen` for each ORN given (say, a
# build of main and one of a branch), best of three runs, user+system
# seconds and MB/s, and whether every ORN drew the same final screens.
#   bench/replay_speed.sh [-s SIZE] ORN [ORN ...]
set -eu
SIZE=128M
if [ "${1:-}" = "-s" ]; then
  SIZE=$2
  shift 2
fi
[ $# -ge 1 ] || { echo "usage: replay_speed.sh [-s SIZE] ORN [ORN ...]" >&2; exit 2; }
HERE=$(cd "$(dirname "$0")" && pwd)
VTSTREAMS=${ORN_VTSTREAMS:-$HERE/../../shared/bench/vtstreams.py}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
python3 "$VTSTREAMS" -o "$WORK" -s "$SIZE" >/dev/null

# Best user+system seconds of three runs; the screen of the last.
best() {
  best_s=
  for _ in 1 2 3; do
    /usr/bin/time -f "%U %S" -o "$WORK/t" "$1" --replay "$2" --dump-screen=attrs >"$3"
    s=$(awk '{printf "%.3f", $1 + $2}' "$WORK/t")
    if [ -z "$best_s" ] || awk -v a="$s" -v b="$best_s" 'BEGIN{exit !(a < b)}'; then best_s=$s; fi
  done
  echo "$best_s"
}

printf "%-8s" workload
n=0
for orn in "$@"; do n=$((n + 1)); printf "  %22s" "orn$n s (MB/s)"; done
printf "  screens\n"
for w in plain sgr cursor mixed; do
  file="$WORK/$w.vt"
  mb=$(awk -v b="$(stat -c %s "$file")" 'BEGIN{printf "%.1f", b / 1048576}')
  printf "%-8s" "$w"
  n=0
  same=same
  for orn in "$@"; do
    n=$((n + 1))
    s=$(best "$orn" "$file" "$WORK/screen$n")
    printf "  %10s (%9s)" "$s" "$(awk -v m="$mb" -v s="$s" 'BEGIN{printf "%.1f", (s > 0 ? m / s : 0)}')"
    cmp -s "$WORK/screen1" "$WORK/screen$n" || same=DIFFER
  done
  printf "  %s\n" "$same"
done
