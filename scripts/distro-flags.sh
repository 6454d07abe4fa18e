#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the library, the command and every test the way a distribution
# does: build type None, no project flags but the warnings, and the
# hardening flags of dpkg-buildflags (stack protector, relro and now,
# _FORTIFY_SOURCE), at fortify levels 2 and 3, with gcc and with clang.  Each
# build runs the whole test suite, which checks the export list and the
# run-time needs; this prints both, and the hardening that reached the .so.
# Usage: scripts/distro-flags.sh [BUILD-ROOT]   (default build/flags)
set -euo pipefail
cd "$(dirname "$0")/.."
root=${1:-build/flags}
. scripts/lib.sh
# CMake reads no CPPFLAGS: the C preprocessor flags go with the compiler's,
# as debhelper passes them.
cflags="$(dpkg_flags CFLAGS) $(dpkg_flags CPPFLAGS)"
cxxflags="$(dpkg_flags CXXFLAGS) $(dpkg_flags CPPFLAGS)"
ldflags=$(dpkg_flags LDFLAGS)
mkdir -p "$root"
summary=()
for compiler in gcc:g++ clang:clang++; do
  cc=${compiler%%:*} cxx=${compiler#*:}
  for level in 2 3; do
    name=$cc-fortify$level dir=$root/$cc-fortify$level
    fortify="-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=$level"
    echo "--- $name: $cc, build type None, ${cflags/-D_FORTIFY_SOURCE=2/$fortify} / $ldflags"
    # Whatever the flags, the header is the same: only this build's tests and
    # library are new, and the header tests are left to the release build.
    tests=$(CFLAGS="${cflags/-D_FORTIFY_SOURCE=2/$fortify}" CXXFLAGS="${cxxflags/-D_FORTIFY_SOURCE=2/$fortify}" \
      LDFLAGS=$ldflags build_and_test "$dir" '^header_' -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx") ||
      { echo "$tests"; exit 1; }
    lib=$(echo "$dir"/src/libtovan.so.*.*)
    exports=$(nm -D --defined-only "$lib" | awk '$2 != "A" {print $3}' | tr '\n' ' ')
    needed=$(readelf -dW "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
    relro=$(readelf -lW "$lib" | grep -c GNU_RELRO || true)
    now=$(readelf -dW "$lib" | grep -cE 'BIND_NOW|FLAGS.*NOW' || true)
    chk=$(nm -D --undefined-only "$lib" | grep -c '_chk@' || true)
    [ "$relro" -ge 1 ] && [ "$now" -ge 1 ] || { echo "$name: relro/now did not reach $lib" >&2; exit 1; }
    summary+=("$name: $tests; exports ($(wc -w <<< "$exports")): $exports; needs: $needed; relro, now; $chk fortified calls")
  done
done
printf '%s\n' "${summary[@]}"
