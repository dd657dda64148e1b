#!/bin/sh
# A UTF-8 host's text against the same text in ASCII, through the whole
# program: `orn --replay F --utf8 --dump-screen=attrs`, best user+system
# seconds of three.  The UTF-8 stream is boot-log bullets, accented names,
# box frames, Greek and CJK; the ASCII one has the same characters, each
# beyond ASCII replaced by one ASCII letter (as many cells, fewer bytes).
# Also ASCII text with and without --utf8: what the setting costs text
# that has no character beyond ASCII.
#   bench/utf8_replay.sh [-s MB] ORN
set -eu
MB=64
if [ "${1:-}" = "-s" ]; then
  MB=$2
  shift 2
fi
[ $# -eq 1 ] || { echo "usage: utf8_replay.sh [-s MB] ORN" >&2; exit 2; }
ORN=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
python3 - "$WORK" "$MB" <<'PY'
import random, sys
out, mb = sys.argv[1], int(sys.argv[2])
random.seed(1)
pieces = ["\u25cf Started", "caf\u00e9", "na\u00efve", "\u250c\u2500\u2500\u2510", "\u2502 ok \u2502",
          "\u2514\u2500\u2500\u2518", "\u03bb", "\u20ac 12", "\u65e5\u672c\u8a9e", "r\u00e9sum\u00e9",
          "systemd", "eth0", "[  OK  ]", "Reached target", "\u2713 done", "\u00b1 5%"]
lines = []
for _ in range(4096):
    words, width = [], 0
    while True:
        w = random.choice(pieces)
        cells = sum(2 if 0x3000 <= ord(c) < 0xA000 else 1 for c in w) + 1
        if width + cells > 79:
            break
        words.append(w)
        width += cells
    lines.append(" ".join(words))
text = "\r\n".join(lines) + "\r\n"
ascii = "".join(c if ord(c) < 128 else ("WW" if 0x3000 <= ord(c) < 0xA000 else "x") for c in text)
u8 = text.encode()
for name, data in (("utf8", u8), ("ascii", ascii.encode())):
    reps = max(1, mb * 1048576 // len(u8))
    with open(f"{out}/{name}.vt", "wb") as f:
        f.write(data * reps)
PY

best() {
  best_s=
  for _ in 1 2 3; do
    /usr/bin/time -f "%U %S" -o "$WORK/t" "$ORN" --replay "$1" $2 --dump-screen=attrs >/dev/null
    s=$(awk '{printf "%.3f", $1 + $2}' "$WORK/t")
    if [ -z "$best_s" ] || awk -v a="$s" -v b="$best_s" 'BEGIN{exit !(a < b)}'; then best_s=$s; fi
  done
  echo "$best_s"
}

u8=$(best "$WORK/utf8.vt" --utf8)
as=$(best "$WORK/ascii.vt" --utf8)
off=$(best "$WORK/ascii.vt" "")
printf "utf8 text, --utf8   %8s s  (%s bytes)\n" "$u8" "$(stat -c %s "$WORK/utf8.vt")"
printf "ascii text, --utf8  %8s s  (%s bytes)\n" "$as" "$(stat -c %s "$WORK/ascii.vt")"
printf "ascii text, 8-bit   %8s s\n" "$off"
awk -v a="$u8" -v b="$as" 'BEGIN{printf "utf8 / ascii: %.2fx (the goal: within 1.3x)\n", (b > 0 ? a / b : 0)}'
