#!/bin/sh
# Installs the Debian packages ORN needs, when missing, through sudo when
# not run as root.
#   install-deps.sh build   what building the program needs (make run)
#   install-deps.sh test    that and what the tests, the fuzzers, the
#                           benches, the manual page and the package need
#                           (make test; the default)
set -e
BUILD_PKGS="cmake g++ make"
TEST_PKGS="clang-format libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev \
python3 tmux socat lrzsz ckermit gkermit vttest libvterm-dev inetutils-telnetd \
man-db groff-base debhelper dpkg-dev lintian"
case "${1:-test}" in
  build) PKGS="$BUILD_PKGS" ;;
  test) PKGS="$BUILD_PKGS $TEST_PKGS" ;;
  *)
    echo "usage: $0 [build|test]" >&2
    exit 2
    ;;
esac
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
