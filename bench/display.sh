#!/bin/sh
# End-to-end display speed: a text stream from an exec: host shown by ORN
# inside tmux, against cat of the same file straight into tmux.  Both wait
# for a key before they start, so ORN's start-up is not counted; each run
# ends when the stream's last line is on the pane.
#   bench/display.sh [ORN_BINARY] [SIZE]     (SIZE as vtstreams.py takes it)
set -e
ORN=${1:-build/orn}
SIZE=${2:-64M}
ORN=$(readlink -f "$ORN")
GEN=${ORN_VTSTREAMS:-$(dirname "$0")/../../shared/bench/vtstreams.py}
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
python3 "$GEN" --stdout -s "$SIZE" plain > "$DIR/stream"
MARK="end-of-stream-$$"
printf '\r\n%s\r\n' "$MARK" >> "$DIR/stream"
BYTES=$(stat -c %s "$DIR/stream")

now() { date +%s.%N; }

# run NAME COMMAND READY: starts COMMAND in a pane, waits for READY on it,
# presses Enter and times until the mark shows.
run() {
  T="tmux -L orn-bench-$1-$$"
  $T new-session -d -s b -x 80 -y 25 "$2"
  until $T capture-pane -p -t b | grep -q "$3"; do sleep 0.1; done
  start=$(now)
  $T send-keys -t b Enter
  until $T capture-pane -p -t b | grep -q "$MARK"; do sleep 0.05; done
  end=$(now)
  $T kill-server
  echo "$1 $(echo "$end - $start" | bc)"
}

cat > "$DIR/host" <<HOST
#!/bin/sh
echo ready-to-go; read x; cat "$DIR/stream"; sleep 600
HOST
chmod +x "$DIR/host"
plain=$(run cat "$DIR/host" ready-to-go | cut -d' ' -f2)
cd "$DIR"
orn=$(run orn "$ORN --com1 exec:$DIR/host" ready-to-go | cut -d' ' -f2)
mb=$(echo "scale=1; $BYTES / 1048576" | bc)
echo "stream: $mb MiB of plain text"
echo "cat straight into tmux: ${plain} s ($(echo "scale=1; $mb / $plain" | bc) MiB/s)"
echo "ORN inside tmux:        ${orn} s ($(echo "scale=1; $mb / $orn" | bc) MiB/s)"
echo "goal: ORN no slower than cat"
