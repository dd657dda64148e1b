#!/bin/sh
# Idle cost of orn: runs it in a detached tmux session on a line that says
# nothing, lets it settle, then reports the CPU seconds it used over 10 s
# (utime + stime from /proc/PID/stat) and its peak resident memory (VmHWM).
# Goals: under 0.05 s of CPU, under 8 MiB.
#   bench/idle.sh build/orn [LINE-SPEC]
set -eu
ORN=${1:?usage: idle.sh PATH-TO-ORN [LINE-SPEC]}
SPEC=${2:-exec:sleep 1000}
SESSION=orn-idle-$$
ORN=$(cd "$(dirname "$ORN")" && pwd)/$(basename "$ORN")
WORK=$(mktemp -d)
trap 'tmux kill-session -t "$SESSION" 2>/dev/null || true; rm -rf "$WORK"' EXIT

tmux new-session -d -s "$SESSION" -x 80 -y 25 "cd '$WORK' && exec '$ORN' --com1 '$SPEC'"
PID=
for _ in 1 2 3 4 5 6 7 8 9 10; do
  PID=$(tmux list-panes -t "$SESSION" -F '#{pane_pid}' 2>/dev/null || true)
  [ -n "$PID" ] && [ -r "/proc/$PID/stat" ] && break
  sleep 0.5
done
[ -n "$PID" ] || { echo "orn did not start" >&2; exit 1; }
sleep 6  # past the splash screen and start-up

cpu() {  # utime + stime in clock ticks (fields 14 and 15, after the comm field)
  sed 's/^.*) //' "/proc/$PID/stat" | awk '{print $12 + $13}'
}
HZ=$(getconf CLK_TCK)
START=$(cpu)
sleep 10
END=$(cpu)
HWM=$(awk '/^VmHWM/ {print $2}' "/proc/$PID/status")
awk -v s="$START" -v e="$END" -v hz="$HZ" -v hwm="$HWM" 'BEGIN {
  printf "cpu over 10 s: %.3f s (goal < 0.05)\n", (e - s) / hz
  printf "peak resident: %.2f MiB (goal < 8)\n", hwm / 1024
}'
