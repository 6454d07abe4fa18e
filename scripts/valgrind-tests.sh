#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the test programs of a build (default build/release) under valgrind's
# memcheck: any error or leak fails.  The allocation-failure program is left
# out: it replaces malloc itself, which memcheck would take over.
set -euo pipefail
build=${1:-build/release}
supp="$(cd "$(dirname "$0")/.." && pwd)/tests/valgrind.supp"
corpus="$(cd "$(dirname "$0")/.." && pwd)/fuzz/corpus"
vg=(valgrind -q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect
    --show-leak-kinds=definite,indirect --suppressions="$supp")
export GLIBC_TUNABLES=glibc.malloc.perturb=165

pids=() names=()
run() {  # name, command...
  local name=$1; shift
  "${vg[@]}" "$@" > "$build/valgrind-$name.log" 2>&1 &
  pids+=($!) names+=("$name")
}
# Each test program in shards, run side by side: under memcheck the longest
# of them would otherwise set the time of the whole run.
shards=${TOVAN_VALGRIND_SHARDS:-4}
for t in "$build"/tests/*_test; do
  name=$(basename "$t")
  [ "$name" = alloc_failure_test ] && continue
  for ((i = 0; i < shards; ++i)); do
    GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i run "$name-$i" "$t"
  done
done
for r in "$build"/fuzz/*_replay; do
  name=$(basename "$r")
  run "$name" "$r" "$corpus/${name%_replay}"
done

failed=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "valgrind: ${names[$i]}: clean"
  else
    echo "valgrind: ${names[$i]}: FAILED (see $build/valgrind-${names[$i]}.log)"
    grep -A20 '^==[0-9]*== [A-Z]' "$build/valgrind-${names[$i]}.log" | head -40 || true
    failed=1
  fi
done
[ ${#pids[@]} -gt 0 ] || { echo "valgrind: no test programs in $build" >&2; exit 1; }
exit $failed
