#!/bin/sh
# Peak memory of a replay: dumps the screen after a recording of SIZE
# (default 256M) made of the stream generator's mixed workload repeated,
# and reports the peak resident memory and the time /usr/bin/time saw.  A
# replay reads its file as a line, a piece at a time, so the peak should not
# grow with the file.
#   bench/replay_memory.sh build/orn [SIZE]
set -eu
ORN=${1:?usage: replay_memory.sh PATH-TO-ORN [SIZE]}
SIZE=${2:-256M}
HERE=$(cd "$(dirname "$0")" && pwd)
VTSTREAMS=${ORN_VTSTREAMS:-$HERE/../../shared/bench/vtstreams.py}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

python3 "$VTSTREAMS" -o "$WORK" -s 8M >/dev/null
BYTES=$(numfmt --from=iec "$SIZE")
while [ "$(stat -c %s "$WORK/mixed.vt")" -lt "$BYTES" ]; do
  cat "$WORK/mixed.vt" "$WORK/mixed.vt" >"$WORK/twice.vt"
  mv "$WORK/twice.vt" "$WORK/mixed.vt"
done
truncate -s "$BYTES" "$WORK/mixed.vt"

/usr/bin/time -v "$ORN" --replay "$WORK/mixed.vt" --dump-screen >/dev/null 2>"$WORK/time.txt"
awk -v size="$SIZE" '
  /Maximum resident set size/ {kb = $NF}
  /Elapsed \(wall clock\)/ {wall = $NF}
  END {printf "replay of %s: peak resident %.2f MiB, wall %s\n", size, kb / 1024, wall}
' "$WORK/time.txt"
