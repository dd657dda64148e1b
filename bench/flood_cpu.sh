#!/bin/sh
# ORN's processor time for a flood shown live: a stream of the generator's
# workload (default sgr, text with colour changes) from an exec: host, ORN
# inside tmux; the CPU seconds ORN used from the key that starts the
# stream to its last line on the pane, read from /proc.
#   bench/flood_cpu.sh [ORN_BINARY] [SIZE] [WORKLOAD]
set -e
ORN=$(readlink -f "${1:-build/orn}")
SIZE=${2:-32M}
WORK=${3:-sgr}
GEN=${ORN_VTSTREAMS:-$(dirname "$0")/../../shared/bench/vtstreams.py}
DIR=$(mktemp -d)
T="tmux -L orn-flood-$$"
trap '$T kill-server 2>/dev/null; rm -rf "$DIR"' EXIT
python3 "$GEN" --stdout -s "$SIZE" "$WORK" > "$DIR/stream"
MARK="end-of-stream-$$"
printf '\033[0m\r\n%s\r\n' "$MARK" >> "$DIR/stream"
cat > "$DIR/host" <<HOST
#!/bin/sh
echo ready-to-go; read x; cat "$DIR/stream"; sleep 600
HOST
chmod +x "$DIR/host"
cd "$DIR"
$T new-session -d -s b -x 80 -y 25 "exec $ORN --com1 exec:$DIR/host"
pid=$($T list-panes -t b -F '#{pane_pid}')
until $T capture-pane -p -t b | grep -q ready-to-go; do sleep 0.1; done
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
before=$(cpu)
$T send-keys -t b Enter
until $T capture-pane -p -t b | grep -q "$MARK"; do sleep 0.05; done
after=$(cpu)
echo "$WORK flood of $SIZE: ORN used $(echo "scale=2; ($after - $before) / $(getconf CLK_TCK)" | bc) s of CPU"
