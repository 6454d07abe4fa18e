# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced, from the top of the tree, by the scripts that build and test tovan
# the way a distribution does (distro-flags.sh, cross.sh).
#
# Parallelism is the machine's: cmake --build leaves it to Ninja (all cores)
# unless CMAKE_BUILD_PARALLEL_LEVEL says otherwise, and ctest runs as many
# tests at once as CTEST_PARALLEL_LEVEL says, all cores when unset.
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

# dpkg_flags NAME [ARCH]: dpkg-buildflags' NAME (CFLAGS, CPPFLAGS, CXXFLAGS,
# LDFLAGS) with every hardening feature, for ARCH (default: this machine's);
# CC names the compiler they are for.
dpkg_flags() {
  if [ -n "${2:-}" ]; then
    DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-architecture -a "$2" -c dpkg-buildflags --get "$1"
  else
    DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"
  fi
}

# build_and_test DIR SKIP [CMAKE-ARGUMENT...]: configures the tree into DIR
# as a distribution would (build type None; CFLAGS, CXXFLAGS and LDFLAGS from
# the environment), with warnings as errors and every test but the
# benchmarks, builds it, and runs the tests whose names the extended regex
# SKIP (empty: none) leaves out.  Each step logs to DIR.<step>.log and shows
# that log's end if it fails; the last line said is the tests' summary.
build_and_test() {
  local dir=$1 skip=$2
  shift 2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DTOVAN_WERROR=ON -DTOVAN_BUILD_BENCH=OFF \
    -DCMAKE_REQUIRE_FIND_PACKAGE_GTest=ON -DTOVAN_REQUIRE_VALGRIND_H=ON "$@" > "$dir.configure.log" ||
    { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" > "$dir.build.log" || { tail -40 "$dir.build.log"; return 1; }
  ctest --test-dir "$dir" --output-on-failure ${skip:+-E "$skip"} > "$dir.test.log" ||
    { grep -v '^ *[0-9]*/[0-9]* Test.*Passed' "$dir.test.log" | tail -80; return 1; }
  grep -o '[0-9]*% tests passed.*' "$dir.test.log"
}
