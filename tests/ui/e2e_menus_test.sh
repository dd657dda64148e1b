#!/bin/sh
# The menus end to end: ORN runs in a private tmux server on the real
# host-terminal display, with a program as its line.  Each pull-down and
# the help viewer must open where they belong, Esc must give back the
# terminal screen exactly, and Exit must end ORN and leave the host
# terminal clean.
#   e2e_menus_test.sh PATH-TO-ORN
set -u
ORN=${1:?usage: e2e_menus_test.sh PATH-TO-ORN}
SOCK="orn-e2e-menus-$$"
DIR=$(mktemp -d)
T="tmux -L $SOCK"
fail=0

cleanup() { $T kill-server 2>/dev/null; rm -rf "$DIR"; }
trap cleanup EXIT

pane() { $T capture-pane -p -t main; }
# Row R (1-based) of the pane.
row() { pane | sed -n "${1}p"; }
check() { # description, command...
  what=$1; shift
  if "$@"; then :; else echo "FAIL: $what"; fail=1; fi
}
# Polls until the command succeeds and the pane has stopped changing.
wait_for() {
  last=""; stable=0; i=0
  while [ $i -lt 300 ]; do
    now=$(pane)
    if "$@"; then
      if [ "$now" = "$last" ]; then stable=$((stable + 1)); else stable=0; fi
      [ $stable -ge 3 ] && return 0
    fi
    last=$now; i=$((i + 1)); sleep 0.1
  done
  return 1
}
has_at() { row "$1" | cut -c"$2"- | grep -qF -- "$3"; }   # row, col, text
same_as_before() { [ "$(pane)" = "$BEFORE" ]; }

cd "$DIR" || exit 1
# A shell stays in the pane after ORN, so the state ORN leaves the host
# terminal in can be read.
$T new-session -d -s main -x 80 -y 25 \
  "$ORN --com1 'exec:/bin/cat'; echo \"orn ended \$?\"; exec sleep 120" || exit 1

# The splash screen ends with a key; then a line of text to keep on screen.
check "splash screen shown" wait_for has_at 23 1 "ORN version"
$T send-keys -t main Space
$T send-keys -t main -l "terminal text"
check "typed text echoed" wait_for has_at 2 1 "terminal text"
BEFORE=$(pane)

# key, row, column, text that must be there
for spec in "M-x|4|1|║ Exit    ║" "M-f|4|5|║ Kermit Send    ║" "M-m|6|24|║ Hangup ║" \
            "M-h|3|5|╔═ORN Help Menu═" "M-k|1|6|╡ Keyboard Map: NumLock OFF ╞"; do
  key=${spec%%|*}; rest=${spec#*|}
  r=${rest%%|*}; rest=${rest#*|}; c=${rest%%|*}; text=${rest#*|}
  $T send-keys -t main "$key"
  check "$key shows '$text' at $r,$c" wait_for has_at "$r" "$c" "$text"
  $T send-keys -t main Escape
  check "$key then Esc restores the screen" wait_for same_as_before
done

# Right walks from the square pull-down to File.
$T send-keys -t main M-x
wait_for has_at 4 1 "║ Exit"
$T send-keys -t main Right
check "Right opens File" wait_for has_at 4 5 "║ Kermit Send"
$T send-keys -t main Escape
check "screen back after the walk" wait_for same_as_before

# A help topic and back.
$T send-keys -t main M-h
wait_for has_at 3 5 "ORN Help Menu"
$T send-keys -t main Enter
check "topic page" wait_for has_at 25 1 "╚═Press <PgDn> to Continue"
$T send-keys -t main PageDown
check "start-up page" wait_for has_at 3 1 "Starting ORN"
$T send-keys -t main PageDown
check "speeds page" wait_for has_at 3 1 "A device path may end"
$T send-keys -t main PageDown
check "last page" wait_for has_at 25 1 "╚═Press <Esc> to Exit"
$T send-keys -t main Escape
check "back in the help menu" wait_for has_at 3 5 "ORN Help Menu"
$T send-keys -t main Escape
check "help closed" wait_for same_as_before

# Exit: the program line has a carrier, so ORN asks first.
$T send-keys -t main M-x
wait_for has_at 4 1 "║ Exit"
$T send-keys -t main e
check "Exit asks" wait_for has_at 9 7 "OK to End ORN Session (Y/N)? "
$T send-keys -t main n
check "n keeps ORN running" wait_for same_as_before
$T send-keys -t main M-x
wait_for has_at 4 1 "║ Exit"
$T send-keys -t main e
wait_for has_at 9 7 "OK to End ORN Session"
$T send-keys -t main y
check "y ends ORN with status 0" wait_for has_at 1 1 "orn ended 0"
flags=$($T display-message -p -t main \
  '#{alternate_on}#{cursor_flag}#{keypad_flag}#{keypad_cursor_flag}#{insert_flag}#{mouse_any_flag}')
check "host terminal modes given back (alternate cursor keypad insert mouse: $flags)" \
  [ "$flags" = "010000" ]
check "nothing of ORN left on the host screen" \
  [ "$(pane | grep -v '^$')" = "orn ended 0" ]

[ $fail -eq 0 ] && echo "e2e menus: ok"
exit $fail
