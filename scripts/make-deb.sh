#!/bin/sh
# Builds the Debian package from a copy of the tree in OUT/deb (the Debian
# tools write next to the source folder) and leaves OUT/orn_VERSION_ARCH.deb.
# Usage: scripts/make-deb.sh [OUT] [JOBS]
set -e
cd "$(dirname "$0")/.."
out=$(mkdir -p "${1:-build}" && cd "${1:-build}" && pwd)
jobs=${2:-$(nproc 2>/dev/null || echo 2)}

version=$(dpkg-parsechangelog -S Version)
cmake_version=$(sed -n 's/^project(orn VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
if [ "$version" != "$cmake_version" ]; then
  echo "make-deb: debian/changelog says $version, CMakeLists.txt $cmake_version" >&2
  exit 1
fi
arch=$(dpkg-architecture -qDEB_HOST_ARCH)

work="$out/deb"
src="$work/orn-$version"
rm -rf "$work"
mkdir -p "$src"
# The files of the tree as it is, without build folders or other ignored files.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z -co --exclude-standard | xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
    tar --null -T - -cf - | tar -xf - -C "$src"
else
  tar --exclude='./build*' --exclude='./.git' -cf - . | tar -xf - -C "$src"
fi

(cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -b -us -uc) >"$work/build.log" 2>&1 || {
  tail -40 "$work/build.log" >&2
  echo "make-deb: dpkg-buildpackage failed; the log is $work/build.log" >&2
  exit 1
}
deb="orn_${version}_${arch}.deb"
cp "$work/$deb" "$out/$deb"
echo "$out/$deb"
