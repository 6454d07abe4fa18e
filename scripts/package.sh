#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian source and binary packages from a copy of the source tree
# (dpkg-buildpackage writes them to the parent directory, which is the
# copy's, not ours), builds the binary packages again from a copy at another
# path and requires them identical, byte for byte, runs lintian on the source
# and binary packages, installs them, builds and runs a program against the
# installed files through pkg-config and find_package, with the shared
# library and with the static one, and removes the packages again.
# Usage: scripts/package.sh [WORK-DIR]   (default: a fresh temporary directory)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$(mktemp -d)}
mkdir -p "$work"
work=$(cd "$work" && pwd)

# copy DIR: the source tree into DIR/tovan, emptied first, and nothing built
# before beside it.  From a git checkout, what git would commit (tracked or
# new, not ignored), so that no stray file of this tree enters the source
# package; otherwise all of it but build/.
copy() {
  rm -rf "$1/tovan" "$1"/libtovan*.deb "$1"/tovan-tools*.deb "$1"/tovan_* && mkdir -p "$1/tovan"
  if git -C "$src" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    git -C "$src" ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d '' f; do
        if [ -e "$src/$f" ] || [ -L "$src/$f" ]; then printf '%s\0' "$f"; fi
      done | sort -zu | tar -C "$src" --null --no-recursion -T - -cf - | tar -C "$1/tovan" -xf -
  else
    tar -C "$src" --exclude=./build -cf - . | tar -C "$1/tovan" -xf -
  fi
}

copy "$work"
echo "--- dpkg-buildpackage (log: $work/build.log)"
(cd "$work/tovan" && dpkg-buildpackage -us -uc -j"$(nproc)") > "$work/build.log" 2>&1 ||
  { tail -60 "$work/build.log"; exit 1; }
grep -E '^[0-9]+% tests passed' "$work/build.log"

# The same packages from another, longer build path: nothing of the path may
# reach them (the source date comes from debian/changelog).  Built without
# the tests, which must not change what is packaged either.
again="$work/again/a-longer-build-path"
copy "$again"
echo "--- dpkg-buildpackage again, at $again/tovan, without the tests (log: $again/build.log)"
(cd "$again/tovan" && DEB_BUILD_OPTIONS="nocheck${DEB_BUILD_OPTIONS:+ $DEB_BUILD_OPTIONS}" \
   DEB_BUILD_PROFILES="nocheck${DEB_BUILD_PROFILES:+ $DEB_BUILD_PROFILES}" \
   dpkg-buildpackage -us -uc -b -j"$(nproc)") > "$again/build.log" 2>&1 ||
  { tail -60 "$again/build.log"; exit 1; }
differ=0 count=0
for deb in "$work"/*.deb; do
  name=${deb##*/}
  count=$((count + 1))
  if [ ! -e "$again/$name" ]; then
    echo "$name: not built the second time" >&2
    differ=1
  elif ! cmp -s "$deb" "$again/$name"; then
    # Name the files that differ, for a start.
    echo "$name differs between the two builds:" >&2
    rm -rf "$again/x1" "$again/x2"
    dpkg-deb -R "$deb" "$again/x1" && dpkg-deb -R "$again/$name" "$again/x2"
    diff -r --brief --no-dereference "$again/x1" "$again/x2" >&2 || true
    differ=1
  fi
done
[ "$differ" -eq 0 ] || exit 1
echo "reproducible: $count packages identical from two build paths"

echo "--- lintian"
lint=0
lintian --fail-on error,warning --info --pedantic "$work"/tovan_*.changes > "$work/lintian.log" 2>&1 || lint=$?
grep -v '^running with root privileges' "$work/lintian.log" || echo "(no tags, pedantic and info included)"
[ "$lint" -eq 0 ] || { echo "lintian reported errors or warnings (exit $lint)" >&2; exit 1; }

echo "--- package contents"
debs=()
for p in libtovan1 libtovan-dev tovan-tools; do
  deb=$(echo "$work/${p}_"*.deb)
  debs+=("$deb")
  echo "$p:"
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print "  " $6 ($7 ? " " $7 " " $8 : "")}'
done

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq)
remove() { "${apt[@]}" purge libtovan1 libtovan-dev tovan-tools > "$work/purge.log" 2>&1; }
trap remove EXIT
echo "--- installing"
"${apt[@]}" install --no-install-recommends "${debs[@]}" > "$work/install.log" 2>&1 ||
  { cat "$work/install.log"; exit 1; }

# needs FILE [yes|no]: whether the program needs libtovan.so.1, and that it
# is linked dynamically all the same.
needs() {
  local dyn
  dyn=$(readelf -dW "$1")
  grep -q '(NEEDED).*\[libc\.so\.6\]' <<< "$dyn" || { echo "$1 is not dynamically linked" >&2; exit 1; }
  if grep -q '(NEEDED).*\[libtovan\.so\.1\]' <<< "$dyn"; then
    [ "$2" = yes ] || { echo "$1 needs libtovan.so.1; it should hold the static library" >&2; exit 1; }
  else
    [ "$2" = no ] || { echo "$1 does not need libtovan.so.1" >&2; exit 1; }
  fi
}

echo "--- consumers of the installed packages"
c="$work/consumer"
rm -rf "$c" && mkdir -p "$c"
cc -std=c11 -Wall -Wextra -Werror "$src/tests/consumer/main.c" $(pkg-config --cflags --libs tovan) -o "$c/pc-shared"
needs "$c/pc-shared" yes && echo "pkg-config, shared: $("$c/pc-shared")"
cc -std=c11 -Wall -Wextra -Werror "$src/tests/consumer/main.c" $(pkg-config --cflags tovan) \
   -Wl,-Bstatic $(pkg-config --static --libs tovan) -Wl,-Bdynamic -o "$c/pc-static"
needs "$c/pc-static" no && echo "pkg-config --static, libtovan.a: $("$c/pc-static")"
for kind in shared static; do
  use=OFF
  [ $kind = static ] && use=ON
  cmake -S "$src/tests/consumer/installed" -B "$c/cmake-$kind" -G Ninja -DTOVAN_USE_STATIC_LIBS=$use \
    > "$c/cmake-$kind.log" 2>&1 && cmake --build "$c/cmake-$kind" >> "$c/cmake-$kind.log" 2>&1 ||
    { cat "$c/cmake-$kind.log"; exit 1; }
  for program in consumer consumer_cxx; do
    needs "$c/cmake-$kind/$program" "$([ $kind = shared ] && echo yes || echo no)"
    echo "find_package, $kind: $("$c/cmake-$kind/$program")"
  done
done
out=$(printf 'Report Final.TXT\nnotes.md\n' | tovan-filter 'report*.txt')
[ "$out" = "Report Final.TXT" ] || { echo "installed tovan-filter printed: $out" >&2; exit 1; }
echo "tovan-filter: $out; $(tovan-filter --version); manual: $(man -w tovan-filter)"

echo "--- removing"
trap - EXIT
remove || { cat "$work/purge.log"; exit 1; }
for f in /usr/include/tovan.h /usr/bin/tovan-filter; do
  [ ! -e "$f" ] || { echo "$f is still there after removal" >&2; exit 1; }
done
echo "packages built, lint-clean, used and removed"
