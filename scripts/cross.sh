#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds tovan for other architectures with Debian's cross compilers and runs
# its tests there, the way a distribution builds it (build type None and
# dpkg-buildflags' hardening for that architecture): arm64 and s390x (the
# big-endian one) under qemu-user, i386 (32 bits) on this x86-64 kernel
# through the cross sysroot's loader.  GoogleTest is built for each target
# from the sources libgtest-dev ships.  Installs the cross compilers and
# qemu-user first (scripts/deps.sh, build profile pkg.tovan.cross).
# Usage: scripts/cross.sh [BUILD-ROOT [ARCH...]]   (default build/cross; arm64 s390x i386)
set -euo pipefail
cd "$(dirname "$0")/.."
root=${1:-build/cross}
shift || true
archs=("$@")
[ ${#archs[@]} -gt 0 ] || archs=(arm64 s390x i386)

DEB_BUILD_PROFILES=pkg.tovan.cross scripts/deps.sh
jobs=$(nproc)
mkdir -p "$root"
root=$(cd "$root" && pwd)

# build ARCH: GoogleTest, then tovan and its tests, for ARCH; logs in
# $root/ARCH.*.log.
build() {
  local arch=$1 triple
  case $arch in
    arm64) triple=aarch64-linux-gnu ;;
    s390x) triple=s390x-linux-gnu ;;
    i386) triple=i686-linux-gnu ;;
    *) echo "no toolchain file for $arch" >&2; return 1 ;;
  esac
  local dir=$root/$arch log=$root/$arch toolchain=$PWD/cmake/cross/$triple.cmake
  rm -rf "$dir"
  cmake -S /usr/src/googletest -B "$dir/googletest" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON \
    -DCMAKE_INSTALL_PREFIX="$dir/gtest" > "$log.gtest.log" &&
    cmake --build "$dir/googletest" -j "$jobs" >> "$log.gtest.log" &&
    cmake --install "$dir/googletest" >> "$log.gtest.log" || { tail -30 "$log.gtest.log"; return 1; }

  # The distribution's flags for the target (CC tells dpkg which compiler);
  # CMake reads no CPPFLAGS, so they go with the compiler's.
  local -A flags
  for kind in CFLAGS CPPFLAGS CXXFLAGS LDFLAGS; do
    flags[$kind]=$(CC=$triple-gcc DEB_BUILD_MAINT_OPTIONS=hardening=+all \
      dpkg-architecture -a "$arch" -c dpkg-buildflags --get $kind) || return 1
  done
  CFLAGS="${flags[CFLAGS]} ${flags[CPPFLAGS]}" CXXFLAGS="${flags[CXXFLAGS]} ${flags[CPPFLAGS]}" \
    LDFLAGS=${flags[LDFLAGS]} cmake -S . -B "$dir/tovan" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=None -DTOVAN_WERROR=ON -DTOVAN_BUILD_BENCH=OFF -DTOVAN_REQUIRE_VALGRIND_H=ON \
    -DGTest_DIR="$dir/gtest/lib/cmake/GTest" -DCMAKE_REQUIRE_FIND_PACKAGE_GTest=ON \
    > "$log.configure.log" || { cat "$log.configure.log"; return 1; }
  cmake --build "$dir/tovan" -j "$jobs" > "$log.build.log" || { tail -40 "$log.build.log"; return 1; }
  # The install checks build their consumers with the host's compilers by
  # name, and they and the symbol versions' check run what they build
  # directly (the latter choosing libraries by LD_LIBRARY_PATH, which the
  # i386 loader's --library-path would override): not yet for a target.
  local skip='^(consumers_.*|install_side_by_side|symbol_versions)$'
  # Without vector scans (SSE2, ASIMD) the library has only its plain loops,
  # and the programs linked with the builds that force the plain or the
  # vector paths (*_plain, *_sse2) would repeat the default ones exactly, at
  # emulated speed.
  "$triple-gcc" -dM -E - < /dev/null | grep -qE '__SSE2__|__ARM_NEON' || skip+='|_(plain|sse2)$'
  ctest --test-dir "$dir/tovan" --output-on-failure -j "$jobs" -E "$skip" > "$log.test.log" ||
    { grep -v '^ *[0-9]*/[0-9]* Test.*Passed' "$log.test.log" | tail -80; return 1; }
  echo "$arch ($triple): $(grep -o '[0-9]*% tests passed.*' "$log.test.log")"
}

# The three at once: each is mostly one-core work (linking, emulated tests)
# for a while.
pids=()
for arch in "${archs[@]}"; do
  (start=$SECONDS; build "$arch" && echo "$arch: $((SECONDS - start)) s") > "$root/$arch.log" 2>&1 &
  pids+=($!)
done
failed=()
for i in "${!archs[@]}"; do
  wait "${pids[$i]}" || failed+=("${archs[$i]}")
  cat "$root/${archs[$i]}.log"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "cross builds failed: ${failed[*]}" >&2
  exit 1
fi
