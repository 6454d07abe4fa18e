#!/usr/bin/env bash
# Installs the Debian packages that the test suite needs beyond the compilers,
# CMake, Ninja, GoogleTest and Google Benchmark; does nothing when all are there.
set -euo pipefail

packages=(
  abigail-tools   # abidiff: the ABI gate
  mandoc          # man page lint
  libsqlite3-dev  # a peer in the benchmarks
  pkg-config      # consumer test
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
