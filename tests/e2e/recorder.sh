#!/bin/sh
# A host that records every byte it receives into the file $1.  The pty
# starts as a cooked login line, so raw mode comes first; then the bytes
# $2 (printf escapes) go to the terminal, followed by READY, which tells
# the test that the terminal has taken them.
stty raw -echo || exit 1
printf "$2"
printf 'READY'
exec cat > "$1"
