#!/bin/sh
# A UTF-8 host's text against the same text in ASCII, through the whole
# program: `orn --replay F --utf8 --dump-screen=attrs`, best user+system
# seconds of three, on two streams: typical (a boot log and a listing, a
# character beyond ASCII or two a line) and dense (bullets, accents, box
# frames, Greek and CJK in every other word).  The ASCII stream has the
# same text with each character beyond ASCII replaced by as many ASCII
# letters as it takes columns (as many cells, fewer bytes).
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
# dense: a character beyond ASCII in every other word; typical: a boot
# log and a listing, one or two of them a line.
dense = ["\u25cf Started", "caf\u00e9", "na\u00efve", "\u250c\u2500\u2500\u2510", "\u2502 ok \u2502",
         "\u2514\u2500\u2500\u2518", "\u03bb", "\u20ac 12", "\u65e5\u672c\u8a9e", "r\u00e9sum\u00e9",
         "systemd", "eth0", "[  OK  ]", "Reached target", "\u2713 done", "\u00b1 5%"]
typical = ["\u25cf systemd-journald.service - Journal Service",
           "     Loaded: loaded (/usr/lib/systemd/system/systemd-journald.service; static)",
           "     Active: active (running) since Mon 2027-01-04 22:41:07 UTC; 1h 2min ago",
           "-rw-r--r-- 1 user user  4096 Jan  4 22:41 r\u00e9sum\u00e9 final.txt",
           "drwxr-xr-x 2 user user  4096 Jan  4 22:41 Photos \u00e9t\u00e9 2026",
           "[  OK  ] Reached target Multi-User System \u2014 ready in 4.2 s"]
def words_line():
    words, width = [], 0
    while True:
        w = random.choice(dense)
        cells = sum(2 if 0x3000 <= ord(c) < 0xA000 else 1 for c in w) + 1
        if width + cells > 79:
            return " ".join(words)
        words.append(w)
        width += cells
def as_ascii(text):
    return "".join(c if ord(c) < 128 else ("WW" if 0x3000 <= ord(c) < 0xA000 else "x") for c in text)
for kind, make in (("dense", words_line), ("typical", lambda: random.choice(typical))):
    text = "\r\n".join(make() for _ in range(4096)) + "\r\n"
    u8 = text.encode()
    reps = max(1, mb * 1048576 // len(u8))
    open(f"{out}/{kind}-utf8.vt", "wb").write(u8 * reps)
    open(f"{out}/{kind}-ascii.vt", "wb").write(as_ascii(text).encode() * reps)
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

for kind in typical dense; do
  u8=$(best "$WORK/$kind-utf8.vt" --utf8)
  as=$(best "$WORK/$kind-ascii.vt" --utf8)
  off=$(best "$WORK/$kind-ascii.vt" "")
  printf "%-8s utf8 text, --utf8   %7s s  (%s bytes)\n" "$kind" "$u8" "$(stat -c %s "$WORK/$kind-utf8.vt")"
  printf "%-8s ascii text, --utf8  %7s s  (%s bytes)\n" "$kind" "$as" "$(stat -c %s "$WORK/$kind-ascii.vt")"
  printf "%-8s ascii text, 8-bit   %7s s\n" "$kind" "$off"
  awk -v k="$kind" -v a="$u8" -v b="$as" 'BEGIN{printf "%-8s utf8 / ascii: %.2fx\n", k, (b > 0 ? a / b : 0)}'
done
