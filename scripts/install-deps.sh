#!/bin/sh
# Installs the Debian packages the build and the tests need, when missing.
# Uses sudo when not run as root.
set -e
PKGS="cmake g++ make clang-format libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev \
python3 tmux socat lrzsz ckermit gkermit vttest libvterm-dev inetutils-telnetd"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq || true
$SUDO apt-get install -y -qq --no-install-recommends $missing
