#!/bin/sh
# Peak memory with a full scrollback: ORN in tmux with scrollback=LINES
# (default 100000) shows LINES_FED lines (default a million) from a host
# program, and the peak resident memory is read from /proc once the last
# one is on the page.
#   bench/scrollback_memory.sh build/orn [LINES] [LINES_FED]
set -eu
ORN=$(realpath "${1:?usage: scrollback_memory.sh PATH-TO-ORN [LINES] [LINES_FED]}")
LINES=${2:-100000}
FED=${3:-1000000}
WORK=$(mktemp -d)
SESSION=orn_sbm_$$
trap 'tmux kill-session -t $SESSION 2>/dev/null; rm -rf "$WORK"' EXIT

printf 'scrollback=%s\n' "$LINES" >"$WORK/SB.VT"
cat >"$WORK/host.sh" <<HOST
read _
seq $FED
echo fed-all-lines
exec sleep 600
HOST
tmux new-session -d -s "$SESSION" -x 80 -y 25 \
  "cd '$WORK' && exec '$ORN' --com1 'exec:sh $WORK/host.sh' SB.VT"
pid=$(tmux list-panes -t "$SESSION" -F '#{pane_pid}')
until tmux capture-pane -p -t "$SESSION" | grep -q 'ORN version'; do sleep 0.2; done
tmux send-keys -t "$SESSION" Enter
sleep 1
tmux send-keys -t "$SESSION" Enter
until tmux capture-pane -p -t "$SESSION" | grep -q fed-all-lines; do sleep 0.5; done
awk -v lines="$LINES" -v fed="$FED" '/VmHWM/ {
  printf "scrollback=%s after %s lines: peak resident %.1f MiB\n", lines, fed, $2 / 1024 }' \
  "/proc/$pid/status"
