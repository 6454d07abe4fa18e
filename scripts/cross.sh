#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds tovan for other architectures with Debian's cross compilers and runs
# its tests there, the way a distribution builds it (build type None and
# dpkg-buildflags' hardening for that architecture): arm64, armhf, ppc64el,
# riscv64 and s390x (the big-endian one) under qemu-user; i386 (32 bits) on
# this x86-64 kernel through the cross sysroot's loader, once as Debian
# builds it (no SSE2) and once as i386-sse2, with SSE2 on, so that the SSE2
# scans run with 32-bit words.  GoogleTest is built for each target from the
# sources libgtest-dev ships.  Installs the cross compilers and qemu-user
# first (scripts/deps.sh, build profile pkg.tovan.cross).
# Usage: scripts/cross.sh [BUILD-ROOT [TARGET...]]   (default build/cross; every target)
set -euo pipefail
cd "$(dirname "$0")/.."
root=${1:-build/cross}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(arm64 armhf ppc64el riscv64 s390x i386 i386-sse2)

DEB_BUILD_PROFILES=pkg.tovan.cross scripts/deps.sh
mkdir -p "$root"
root=$(cd "$root" && pwd)
# Every target at once, each mostly one-core work (linking, emulated tests)
# for a while: each takes a share of the cores, twice over, unless told.
share=$(( 2 * $(nproc) / ${#targets[@]} ))
[ "$share" -ge 2 ] || share=2
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$share}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$share}
. scripts/lib.sh

# build TARGET: GoogleTest, then tovan and its tests, for TARGET; logs under
# $root/TARGET.
build() {
  local target=$1 arch=${1%-sse2} triple extra=""
  case $target in
    arm64) triple=aarch64-linux-gnu ;;
    armhf) triple=arm-linux-gnueabihf ;;
    ppc64el) triple=powerpc64le-linux-gnu ;;
    riscv64) triple=riscv64-linux-gnu ;;
    s390x) triple=s390x-linux-gnu ;;
    i386) triple=i686-linux-gnu ;;
    i386-sse2) triple=i686-linux-gnu extra="-msse2 -mfpmath=sse" ;;
    *) echo "no toolchain file for $target" >&2; return 1 ;;
  esac
  local dir=$root/$target toolchain=$PWD/cmake/cross/$triple.cmake
  rm -rf "$dir"
  mkdir -p "$dir"
  { cmake -S /usr/src/googletest -B "$dir/googletest" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -DCMAKE_INSTALL_PREFIX="$dir/gtest" &&
    cmake --build "$dir/googletest" && cmake --install "$dir/googletest"; } > "$dir/googletest.log" ||
    { tail -30 "$dir/googletest.log"; return 1; }

  # The distribution's flags for the target (CC tells dpkg which compiler);
  # CMake reads no CPPFLAGS, so they go with the compiler's.
  local -A flags
  for kind in CFLAGS CPPFLAGS CXXFLAGS LDFLAGS; do
    flags[$kind]=$(CC=$triple-gcc dpkg_flags $kind "$arch") || return 1
  done
  # The install checks build their consumers with the host's compilers by
  # name, and they and the symbol versions' check run what they build
  # directly (the latter choosing libraries by LD_LIBRARY_PATH, which the
  # i386 loader's --library-path would override): not yet for a target.
  local skip='^(consumers_.*|install_.*|symbol_versions)$'
  # Without vector scans (SSE2, ASIMD) the library has only its plain loops,
  # and the programs linked with the builds that force the plain or the
  # vector paths (*_plain, *_sse2) would repeat the default ones exactly, at
  # emulated speed.
  # shellcheck disable=SC2086 # $extra is a list of flags
  "$triple-gcc" $extra -dM -E - < /dev/null | grep -qE '__SSE2__|__ARM_NEON' || skip+='|_(plain|sse2)$'
  local tests
  tests=$(CFLAGS="${flags[CFLAGS]} ${flags[CPPFLAGS]} $extra" \
    CXXFLAGS="${flags[CXXFLAGS]} ${flags[CPPFLAGS]} $extra" LDFLAGS=${flags[LDFLAGS]} \
    build_and_test "$dir/tovan" "$skip" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DGTest_DIR="$dir/gtest/lib/cmake/GTest") || { echo "$tests"; return 1; }
  echo "$target ($triple${extra:+ $extra}): $tests"
}

pids=()
for target in "${targets[@]}"; do
  (start=$SECONDS; build "$target" && echo "$target: $((SECONDS - start)) s") > "$root/$target.log" 2>&1 &
  pids+=($!)
done
failed=()
for i in "${!targets[@]}"; do
  wait "${pids[$i]}" || failed+=("${targets[$i]}")
  cat "$root/${targets[$i]}.log"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "cross builds failed: ${failed[*]}" >&2
  exit 1
fi
