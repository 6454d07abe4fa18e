#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the README's first command, word for word as the README has it, once
# for each set of optional packages a user's machine may have, each in a
# fresh copy of the tree, and checks that it prints the one line that fits
# and that configure said what it skipped.
#
# A package is made absent the way CMake would see it absent: through
# CMAKE_DISABLE_FIND_PACKAGE_<name> (or the project's own TOVAN_HAVE_VALGRIND_H)
# in a toolchain file named by the CMAKE_TOOLCHAIN_FILE environment variable,
# which CMake reads when neither the command nor the preset gives one.  The
# same file turns warnings into errors, so that a warning only some package
# set brings out fails here, although a user's first build keeps them
# warnings.  The run with everything present has no such file at all: it is
# the command exactly as a user runs it.
#
# Usage: scripts/first-command.sh [WORK-DIR]   (default build/first-command)
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(realpath -m "${1:-build/first-command}")

# The command is the first line of the README's first sh block.
command=$(awk '/^```sh$/ { getline; print; exit }' README.md)
case $command in
  "cmake --preset default && "*" | build/default/tools/tovan-filter "*) ;;
  *) echo "first-command.sh: the README's first command is not what this script expects: $command" >&2
     exit 1 ;;
esac
expected='Report Final.TXT'

# name | what is absent (CMake settings) | what configure must say
sets=(
  "fresh machine|Hyperscan PCRE2|without Hyperscan;without PCRE2"
  "no GoogleTest|GTest|skipping the test suites"
  "no Google Benchmark|benchmark|skipping the benchmarks"
  "no SQLite|SQLite3|skipping the benchmarks"
  "no pkg-config|PkgConfig|without Hyperscan;without PCRE2"
  "no Hyperscan|Hyperscan|without Hyperscan"
  "no PCRE2|PCRE2|without PCRE2"
  "no valgrind header|valgrind.h|without <valgrind/valgrind.h>"
  "compiler, CMake and Ninja alone|GTest benchmark SQLite3 PkgConfig Hyperscan PCRE2 valgrind.h|skipping the test suites;skipping the benchmarks;without <valgrind/valgrind.h>"
  "everything present||"
)

rm -rf "$work"
mkdir -p "$work"
failed=0
for entry in "${sets[@]}"; do
  IFS='|' read -r name absent said <<< "$entry"
  dir=$work/$(tr -cs "a-zA-Z0-9" - <<< "$name" | sed "s/-$//")
  mkdir -p "$dir/tree"
  # The tree as it is, uncommitted changes included, without any build.
  git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$dir/tree"
  toolchain=()
  if [ -n "$absent" ]; then
    {
      echo "set(TOVAN_WERROR ON)"
      for package in $absent; do
        if [ "$package" = valgrind.h ]; then
          echo "set(TOVAN_HAVE_VALGRIND_H 0)"
        else
          echo "set(CMAKE_DISABLE_FIND_PACKAGE_$package ON)"
        fi
      done
    } > "$dir/absent.cmake"
    toolchain=(CMAKE_TOOLCHAIN_FILE="$dir/absent.cmake")
  fi
  log=$dir/output.log
  status=0
  (cd "$dir/tree" && env -u CMAKE_TOOLCHAIN_FILE "${toolchain[@]}" bash -c "$command") > "$log" 2>&1 || status=$?
  problems=()
  [ "$status" -eq 0 ] || problems+=("exit status $status")
  last=$(tail -n 1 "$log")
  [ "$last" = "$expected" ] || problems+=("printed '$last', not '$expected'")
  ! grep -qx 'notes.md' "$log" || problems+=("printed notes.md too")
  IFS=';' read -r -a parts <<< "$said"
  for part in "${parts[@]}"; do
    grep -q "^-- tovan: .*$part" "$log" || problems+=("configure did not say: $part")
  done
  if [ -z "$absent" ]; then
    # Everything is there (Hyperscan only on x86-64), and a user's first
    # build treats warnings as warnings.
    skipped=$(grep -E '^-- tovan: .*(skipping|without )' "$log" || true)
    [ "$(uname -m)" = x86_64 ] || skipped=$(grep -v 'without Hyperscan' <<< "$skipped" || true)
    [ -z "$skipped" ] || problems+=("configure skipped something: $skipped")
    grep -q '^TOVAN_WERROR:BOOL=OFF$' "$dir/tree/build/default/CMakeCache.txt" ||
      problems+=("the default preset turns warnings into errors")
  fi
  if [ ${#problems[@]} -eq 0 ]; then
    printf 'ok    %-34s %s\n' "$name" "$(grep '^-- tovan: ' "$log" | grep -E 'skipping|without' | sed 's/^-- tovan: //' | paste -sd ';' -)"
    rm -rf "$dir/tree"
  else
    failed=1
    printf 'FAIL  %s: %s (see %s)\n' "$name" "$(IFS=';'; echo "${problems[*]}")" "$log"
    tail -n 20 "$log" | sed 's/^/      /'
  fi
done
exit $failed
