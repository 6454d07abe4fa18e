#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tovan-filter against grep and ripgrep (rg -j1, one thread, as ours runs;
# left out with a note where rg is missing) on big inputs: about 200 MB of real text (the
# system's documentation, concatenated and repeated, without NUL bytes and
# invalid UTF-8, which grep would call binary) and about 200 MB of file
# names (a listing of the root file system, repeated).  Each round runs every
# command once, in a fresh random order, pinned to one CPU; the table shows
# each command's median time and the median and spread of its per-round
# ratio to each peer.
# Output goes to a file, not /dev/null, which grep would take as -q.
# Usage: filter.sh PATH-TO-tovan-filter [WORK-DIR [ROUNDS [CPU]]]
# TOVAN_BENCH_BYTES sets the inputs' size instead (a smoke run's, say).
set -euo pipefail
set -f # the patterns are for the commands, not the shell
filter=$(realpath "$1")
work=${2:-${TMPDIR:-/tmp}/tovan-filter-bench}
rounds=${3:-11}
cpu=${4:-2}
size=${TOVAN_BENCH_BYTES:-$((200 * 1000 * 1000))}
mkdir -p "$work"
cd "$work"

# Repeats the standard input's lines up to $size bytes, ending at a line.
fill() {
  cat > one.tmp
  [ -s one.tmp ] || { echo "filter.sh: nothing to build $1 from" >&2; exit 2; }
  : > "$1.tmp"
  while [ "$(stat -c %s "$1.tmp")" -lt "$size" ]; do cat one.tmp >> "$1.tmp"; done
  head -c "$size" "$1.tmp" | sed '$d' > "$1"
  rm -f one.tmp "$1.tmp"
}
if [ ! -s text.txt ]; then
  find /usr/share/doc -type f -print0 | sort -z |
    while IFS= read -r -d '' f; do
      # A package may be installed or removed meanwhile: what is gone is skipped.
      case $f in *.gz) zcat -- "$f" 2> /dev/null || true ;; *) cat -- "$f" 2> /dev/null || true ;; esac
    done | tr -d '\0' | iconv -c -f UTF-8 -t UTF-8 | fill text.txt
fi
if [ ! -s names.txt ]; then
  { find / -xdev \( -path /proc -o -path /sys -o -path "$work" \) -prune -o -print 2> /dev/null || true; } |
    fill names.txt
fi

# name | our command | grep's command | rg's; "F" stands for tovan-filter.
cases=(
  "-c '*license*'|F -c *license* text.txt|grep -ic license text.txt|rg -j1 -ic license text.txt"
  "-c '*the*'|F -c *the* text.txt|grep -ic the text.txt|rg -j1 -ic the text.txt"
  "-c '*qzxj*' (none)|F -c *qzxj* text.txt|grep -ic qzxj text.txt|rg -j1 -ic qzxj text.txt"
  "'*copyright*' lines|F *copyright* text.txt|grep -i copyright text.txt|rg -j1 -i copyright text.txt"
  "-c '*free?software*'|F -c *free?software* text.txt|grep -icE free.+software text.txt|rg -j1 -ic free.+software text.txt"
  "names '*.txt'|F *.txt names.txt|grep -i \\.txt\$ names.txt|rg -j1 -i \\.txt\$ names.txt"
  "names '*/doc/*'|F */doc/* names.txt|grep -i /doc/ names.txt|rg -j1 -i /doc/ names.txt"
  "names '/usr/*.html'|F /usr/*.html names.txt|grep -i ^/usr/.*\\.html\$ names.txt|rg -j1 -i ^/usr/.*\\.html\$ names.txt"
  "names -c '*lib*.so*'|F -c *lib*.so* names.txt|grep -ic lib.*\\.so names.txt|rg -j1 -ic lib.*\\.so names.txt"
)
# ripgrep maps a file where ours and grep read it; it searches on one
# thread here, as they do.
with_rg=1
if ! command -v rg > /dev/null; then
  with_rg=0
  echo "filter.sh: rg is not installed (Debian's ripgrep): its column is left out" >&2
fi

export LC_ALL=${LC_ALL:-C.UTF-8}
declare -A total lines
elapsed=0
run() { # COMMAND... ; sets $elapsed (microseconds), stops on an error
  local t0 t1 status=0
  t0=$(date +%s%N)
  taskset -c "$cpu" "$@" > out.txt || status=$?
  t1=$(date +%s%N)
  if [ "$status" -gt 1 ]; then echo "filter.sh: $* failed ($status)" >&2; exit 2; fi
  elapsed=$(((t1 - t0) / 1000))
}
# What a command printed: its count, or its number of lines; like work
# shows as like figures.
printed() { if [ "$(wc -l < out.txt)" -eq 1 ]; then cat out.txt; else wc -l < out.txt; fi; }
for ((r = 0; r < rounds; ++r)); do
  for k in $(shuf -e "${!cases[@]}"); do
    IFS='|' read -r name ours grep_cmd rg_cmd <<< "${cases[$k]}"
    read -r -a cmd0 <<< "${ours/#F/$filter}"
    read -r -a cmd1 <<< "$grep_cmd"
    read -r -a cmd2 <<< "$rg_cmd"
    # The commands of a case in a fresh order, so none always finds the cache warm.
    declare -A t=() out=()
    for j in $(shuf -e 0 1 $((with_rg ? 2 : 0))); do
      [ -n "${t[$j]:-}" ] && continue
      case $j in
        0) run "${cmd0[@]}" ;;
        1) run "${cmd1[@]}" ;;
        2) run "${cmd2[@]}" ;;
      esac
      t[$j]=$elapsed out[$j]=$(printed)
    done
    lines[$k]="${out[0]} ${out[1]} ${out[2]:--}"
    total[$k]+="${t[0]} ${t[1]} ${t[2]:-0} "
  done
done

median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
# The least and the greatest ratio of a round: how far the median could wander.
spread() { tr ' ' '\n' | grep . | sort -g | awk 'NR == 1 {lo = $1} {hi = $1} END {printf "%.2f-%.2f", lo, hi}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.4f", a / b}'; }
ms() { median | awk '{print $1 / 1000}'; }
if ((with_rg)); then
  printf '%-24s %10s %10s %8s %10s %10s %8s %10s %10s %10s %10s\n' "case ($LC_ALL)" "ours (ms)" "grep (ms)" \
    "ratio" "spread" "rg (ms)" "ratio" "spread" "ours out" "grep out" "rg out"
else
  printf '%-24s %10s %10s %8s %10s %10s %10s\n' "case ($LC_ALL)" "ours (ms)" "grep (ms)" "ratio" "spread" \
    "ours out" "grep out"
fi
for k in "${!cases[@]}"; do
  IFS='|' read -r name _ <<< "${cases[$k]}"
  read -r -a v <<< "${total[$k]}"
  ours="" grep_t="" rg_t="" vs_grep="" vs_rg=""
  for ((i = 0; i < ${#v[@]}; i += 3)); do
    ours+="${v[i]} " grep_t+="${v[i + 1]} " vs_grep+="$(ratio "${v[i]}" "${v[i + 1]}") "
    if ((with_rg)); then rg_t+="${v[i + 2]} " vs_rg+="$(ratio "${v[i]}" "${v[i + 2]}") "; fi
  done
  read -r lo lg lr <<< "${lines[$k]}"
  if ((with_rg)); then
    printf '%-24s %10.1f %10.1f %7.2fx %10s %10.1f %7.2fx %10s %10s %10s %10s\n' "$name" "$(ms <<< "$ours")" \
      "$(ms <<< "$grep_t")" "$(median <<< "$vs_grep")" "$(spread <<< "$vs_grep")" "$(ms <<< "$rg_t")" \
      "$(median <<< "$vs_rg")" "$(spread <<< "$vs_rg")" "$lo" "$lg" "$lr"
  else
    printf '%-24s %10.1f %10.1f %7.2fx %10s %10s %10s\n' "$name" "$(ms <<< "$ours")" "$(ms <<< "$grep_t")" \
      "$(median <<< "$vs_grep")" "$(spread <<< "$vs_grep")" "$lo" "$lg"
  fi
done
