#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs whatever building, testing and packaging tovan needs that this
# machine lacks, from the one list of it: the Build-Depends of debian/control.
# Does nothing when all of it is there.
set -euo pipefail
cd "$(dirname "$0")/.."

# What CI needs beyond a package build (the benchmarks' packages, the ABI
# checker, lintian) is in the list under the build profile pkg.tovan.ci;
# dpkg-checkbuilddeps and apt-get both read the active profiles from here.
export DEB_BUILD_PROFILES="pkg.tovan.ci${DEB_BUILD_PROFILES:+ $DEB_BUILD_PROFILES}"

# dpkg-checkbuilddeps (dpkg-dev) reads the list and names what is missing; a
# machine with only a compiler may lack it, and then apt-get finds out.
if command -v dpkg-checkbuilddeps > /dev/null; then
  if unmet=$(dpkg-checkbuilddeps 2>&1); then
    exit 0
  fi
  echo "${unmet#*error: }"
fi

. scripts/apt.sh
"${apt[@]}" update
# apt-get reads the same Build-Depends from the source tree given as ./
"${apt[@]}" build-dep --no-install-recommends ./
