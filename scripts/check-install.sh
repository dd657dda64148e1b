#!/bin/sh
# What a user and a packager get: `make install` into a scratch folder, the
# installed program run from another folder, its manual page rendered,
# then `make deb` and lintian on the package.  `make test` runs it.
# Usage: scripts/check-install.sh [BUILD] [JOBS]
set -e
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=${2:-2}
scratch=$(mktemp -d /tmp/orn-install.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "check-install: $*" >&2
  exit 1
}

version=$(sed -n 's/^project(orn VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
make --no-print-directory install BUILD="$build" JOBS="$jobs" DESTDIR="$scratch/stage" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log" >&2; fail "make install failed"; }
prefix="$scratch/stage/usr/local"
for f in bin/orn share/orn/orn.hlp share/man/man1/orn.1 share/doc/orn/README.md \
  share/doc/orn/examples/campus.VT share/doc/orn/examples/campus.lgn share/doc/orn/examples/phones; do
  [ -f "$prefix/$f" ] || fail "make install left no $f"
done

# From a folder that holds none of ORN's files.
mkdir "$scratch/elsewhere"
out=$(cd "$scratch/elsewhere" && "$prefix/bin/orn" --version) || fail "the installed orn --version failed"
[ "$out" = "orn $version" ] || fail "the installed orn --version says '$out', not 'orn $version'"
(cd "$scratch/elsewhere" && "$prefix/bin/orn" --help) >"$scratch/help" || fail "the installed orn --help failed"
grep -q '^usage: orn' "$scratch/help" || fail "the installed orn --help printed no usage"

MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$prefix/share/man/man1/orn.1" \
  >"$scratch/man.txt" 2>"$scratch/man.err" || fail "man could not render the installed page"
[ ! -s "$scratch/man.err" ] || { cat "$scratch/man.err" >&2; fail "man warns on the page"; }
for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT 'EXIT STATUS' EXAMPLES; do
  grep -qx "$section" "$scratch/man.txt" || fail "the rendered page has no $section"
done

deb=$(./scripts/make-deb.sh "$build" "$jobs" | tail -1)
[ -f "$deb" ] || fail "make deb built no package"
case "$(basename "$deb")" in
  "orn_${version}_"*.deb) ;;
  *) fail "the package is named $(basename "$deb")" ;;
esac
dpkg-deb -c "$deb" >"$scratch/contents"
for f in ./usr/bin/orn ./usr/share/orn/orn.hlp ./usr/share/man/man1/orn.1.gz ./usr/share/doc/orn/copyright; do
  grep -q " $f\$" "$scratch/contents" || fail "the package has no $f"
done
depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in
  *lrzsz* | *kermit* | *tmux* | *socat* | *vttest* | *telnetd* | *gtest*)
    fail "the package depends on a test peer: $depends"
    ;;
esac
lintian_ok=yes
lintian --fail-on error "$deb" >"$scratch/lintian" 2>&1 || lintian_ok=no
grep -v 'running with root privileges' "$scratch/lintian" >&2 || true
[ "$lintian_ok" = yes ] || fail "lintian reports an error on $deb"
echo "check-install: make install, the installed program, its manual page and $(basename "$deb") are sound"
