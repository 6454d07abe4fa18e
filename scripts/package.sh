#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages from a copy of the source tree and checks them:
#  1. the upstream tarball tovan_X.Y.Z.orig.tar.xz from the copy (what git
#     would commit, without debian/), then the source and binary packages
#     with dpkg-buildpackage -us -uc, the test suite run in the build;
#  2. the binary packages again from a copy at another, longer path, without
#     the tests, which must come out identical byte for byte;
#  3. lintian on the source and binary packages, pedantic and info tags
#     included: any error or warning fails;
#  4. installs the packages and runs each test of debian/tests/control
#     against them (the autopkgtests: programs built through pkg-config and
#     find_package, shared and static, the command, the README's links);
#  5. leaves the machine's tovan packages as it found them: those it did not
#     have are purged, those it had are put back at their version (from a
#     copy made with dpkg-repack before installing).
# dpkg-buildpackage writes into the copy's parent directory, WORK-DIR.
# --check-restore first installs a stand-in for an older tovan-tools, and
# checks that step 5 puts it back; CI runs this.  The builds run as many jobs
# as the machine has cores, or parallel=N of DEB_BUILD_OPTIONS.
# Usage: scripts/package.sh [--check-restore] [WORK-DIR]   (default: a fresh temporary directory)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
check_restore=no
if [ "${1-}" = --check-restore ]; then
  check_restore=yes
  shift
fi
work=${1:-$(mktemp -d)}
mkdir -p "$work"
work=$(cd "$work" && pwd)

# copy DIR: the source tree into DIR/tovan, emptied first, and nothing built
# before beside it.  From a git checkout, what git would commit (tracked or
# new, not ignored), so that no stray file of this tree enters the source
# package; otherwise all of it but build/.
version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
upstream=${version%-*}
tree=tovan-$upstream
jobs=$(nproc)
if [[ " ${DEB_BUILD_OPTIONS-} " =~ \ parallel=([0-9]+)\  ]]; then jobs=${BASH_REMATCH[1]}; fi

# copy DIR: the source tree into DIR/tovan-X.Y.Z, emptied first, and nothing
# built before beside it.  From a git checkout, what git would commit
# (tracked or new, not ignored), so that no stray file of this tree enters
# the source package; otherwise all of it but build/.
copy() {
  rm -rf "${1:?}/$tree" "$1"/libtovan*.deb "$1"/tovan-tools*.deb "$1"/tovan_* && mkdir -p "$1/$tree"
  if git -C "$src" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    git -C "$src" ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d '' f; do
        if [ -e "$src/$f" ] || [ -L "$src/$f" ]; then printf '%s\0' "$f"; fi
      done | sort -zu | tar -C "$src" --null --no-recursion -T - -cf - | tar -C "$1/$tree" -xf -
  else
    tar -C "$src" --exclude=./build -cf - . | tar -C "$1/$tree" -xf -
  fi
}

copy "$work"
# The upstream tarball: the copy without debian/, the same bytes from the
# same tree (names sorted, owner and times fixed to the changelog's date).
echo "--- ${tree/-/_}.orig.tar.xz"
tar -C "$work" --sort=name --mtime="@$(dpkg-parsechangelog -l "$src/debian/changelog" -S Timestamp)" \
    --owner=0 --group=0 --numeric-owner --anchored --exclude="$tree/debian" -cf - "$tree" |
  xz -T1 > "$work/${tree/-/_}.orig.tar.xz"
echo "--- dpkg-buildpackage (log: $work/build.log)"
(cd "$work/$tree" && dpkg-buildpackage -us -uc -j"$jobs") > "$work/build.log" 2>&1 ||
  { tail -60 "$work/build.log"; exit 1; }
grep -E '^[0-9]+% tests passed' "$work/build.log"

# The same packages from another, longer build path: nothing of the path may
# reach them (the source date comes from debian/changelog).  Built without
# the tests, which must not change what is packaged either.
again="$work/again/a-longer-build-path"
copy "$again"
echo "--- dpkg-buildpackage again, at $again/$tree, without the tests (log: $again/build.log)"
(cd "$again/$tree" && DEB_BUILD_OPTIONS="nocheck${DEB_BUILD_OPTIONS:+ $DEB_BUILD_OPTIONS}" \
   DEB_BUILD_PROFILES="nocheck${DEB_BUILD_PROFILES:+ $DEB_BUILD_PROFILES}" \
   dpkg-buildpackage -us -uc -b -j"$jobs") > "$again/build.log" 2>&1 ||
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

. "$src/scripts/apt.sh"
packages=(libtovan1 libtovan-dev tovan-tools)

# state: each of the packages installed, with its version, one a line.
state() {
  dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package} ${Version}\n' "${packages[@]}" 2> /dev/null |
    awk '$1 == "ii" {print $2, $3}' || true
}

# The stand-in: a tovan-tools older than any release, holding one file,
# installed as a user's own would be, so that the run shows it kept.
stand_in=0~stand.in
if [ "$check_restore" = yes ]; then
  [ -z "$(state)" ] || { echo "--check-restore needs a machine without tovan packages:" >&2; state >&2; exit 1; }
  echo "--- installing a stand-in tovan-tools $stand_in"
  d="$work/stand-in"
  rm -rf "$d" && mkdir -p "$d/DEBIAN" "$d/usr/share/doc/tovan-tools"
  printf '%s\n' "Package: tovan-tools" "Version: $stand_in" "Architecture: $(dpkg --print-architecture)" \
    "Multi-Arch: foreign" "Maintainer: tovan's scripts/package.sh <nobody@localhost>" \
    "Description: stand-in for a tovan-tools installed before scripts/package.sh ran" > "$d/DEBIAN/control"
  echo "$stand_in" > "$d/usr/share/doc/tovan-tools/stand-in"
  dpkg-deb --root-owner-group -b "$d" "$work/stand-in.deb" > /dev/null
  trap '"${apt[@]}" purge tovan-tools > /dev/null 2>&1' EXIT
  "${apt[@]}" install "$work/stand-in.deb" > "$work/stand-in.log" 2>&1 || { cat "$work/stand-in.log"; exit 1; }
fi

# What the machine had, and a copy of it to put back: dpkg-repack rebuilds
# a package from what dpkg has installed, wherever it came from.
before=$(state)
had=()
[ -z "$before" ] || mapfile -t had < <(cut -d' ' -f1 <<< "$before")
saved="$work/saved"
rm -rf "$saved" && mkdir -p "$saved"
if [ ${#had[@]} -gt 0 ]; then
  echo "--- keeping what is installed, to put it back afterwards:"
  sed 's/^/  /' <<< "$before"
  command -v dpkg-repack > /dev/null ||
    { echo "dpkg-repack is needed to put those back afterwards: run scripts/deps.sh" >&2; exit 1; }
  (cd "$saved" && "${as_root[@]}" dpkg-repack "${had[@]}") > "$work/repack.log" 2>&1 ||
    { cat "$work/repack.log"; exit 1; }
fi

# restore: the packages as they were.  Those the machine did not have are
# purged, then those it had are installed again from their copies.
restore() {
  local gone=() p _
  while read -r p _; do
    [ -z "$p" ] || [[ " ${had[*]} " == *" $p "* ]] || gone+=("$p")
  done <<< "$(state)"
  [ ${#gone[@]} -eq 0 ] || "${apt[@]}" purge "${gone[@]}"
  [ ${#had[@]} -eq 0 ] || "${apt[@]}" install --allow-downgrades --no-install-recommends "$saved"/*.deb
}
restore_on_exit() {
  restore > "$work/restore.log" 2>&1 || cat "$work/restore.log" >&2
  [ "$check_restore" = no ] || "${apt[@]}" purge tovan-tools > /dev/null 2>&1 || true
}
trap restore_on_exit EXIT

echo "--- installing"
"${apt[@]}" install --no-install-recommends --allow-downgrades "${debs[@]}" > "$work/install.log" 2>&1 ||
  { cat "$work/install.log"; exit 1; }

# The autopkgtests, run as autopkgtest runs them: from the source tree, each
# with a fresh temporary directory.
for t in $(sed -n 's/^Tests: *//p' "$src/debian/tests/control" | tr ',' ' '); do
  echo "--- debian/tests/$t"
  mkdir -p "$work/autopkgtest/$t"
  (cd "$src" && AUTOPKGTEST_TMP="$work/autopkgtest/$t" "debian/tests/$t")
done

echo "--- putting back what was installed"
trap - EXIT
restore > "$work/restore.log" 2>&1 || { cat "$work/restore.log"; exit 1; }
after=$(state)
[ "$after" = "$before" ] ||
  { printf 'the tovan packages were\n%s\nand are now\n%s\n' "${before:-(none)}" "${after:-(none)}" >&2; exit 1; }
# Nothing the packages put in place outlives them unless a package the
# machine had owns it.
for deb in "${debs[@]}"; do
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^\./, "", $6); print $6}'
done | while read -r f; do
  if { [ -e "$f" ] || [ -L "$f" ]; } && ! dpkg -S "$f" > /dev/null 2>&1; then
    echo "$f is still there, and no package owns it" >&2
    exit 1
  fi
done
echo "tovan packages as before: ${before:-none}" | tr '\n' ' '; echo
if [ "$check_restore" = yes ]; then
  [ "$(cat /usr/share/doc/tovan-tools/stand-in 2> /dev/null)" = "$stand_in" ] ||
    { echo "the stand-in's file was not put back" >&2; exit 1; }
  "${apt[@]}" purge tovan-tools > "$work/purge.log" 2>&1 || { cat "$work/purge.log"; exit 1; }
  echo "the stand-in tovan-tools $stand_in was put back, and is removed again"
fi
echo "packages built, lint-clean, used, and the machine's packages left as they were"
