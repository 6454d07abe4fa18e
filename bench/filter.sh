#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tovan-filter against grep on big inputs: about 200 MB of real text (the
# system's documentation, concatenated and repeated, without NUL bytes and
# invalid UTF-8, which grep would call binary) and about 200 MB of file
# names (a listing of the root file system, repeated).  Each round runs every
# command once, in a fresh random order, pinned to one CPU; the table shows
# each command's median time and the median of its per-round ratio to grep.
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

# name | our command | grep's command; "F" stands for tovan-filter.
cases=(
  "-c '*license*'|F -c *license* text.txt|grep -ic license text.txt"
  "-c '*the*'|F -c *the* text.txt|grep -ic the text.txt"
  "-c '*qzxj*' (none)|F -c *qzxj* text.txt|grep -ic qzxj text.txt"
  "'*copyright*' lines|F *copyright* text.txt|grep -i copyright text.txt"
  "-c '*free?software*'|F -c *free?software* text.txt|grep -icE free.+software text.txt"
  "names '*.txt'|F *.txt names.txt|grep -i \\.txt\$ names.txt"
  "names '*/doc/*'|F */doc/* names.txt|grep -i /doc/ names.txt"
  "names '/usr/*.html'|F /usr/*.html names.txt|grep -i ^/usr/.*\\.html\$ names.txt"
  "names -c '*lib*.so*'|F -c *lib*.so* names.txt|grep -ic lib.*\\.so names.txt"
)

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
    IFS='|' read -r name ours peer <<< "${cases[$k]}"
    read -r -a o <<< "${ours/#F/$filter}"
    read -r -a p <<< "$peer"
    # The two of a case in either order, so neither always finds the cache warm.
    if ((RANDOM % 2)); then
      run "${o[@]}"; a=$elapsed; lo=$(printed)
      run "${p[@]}"; b=$elapsed; lp=$(printed)
    else
      run "${p[@]}"; b=$elapsed; lp=$(printed)
      run "${o[@]}"; a=$elapsed; lo=$(printed)
    fi
    lines[$k]="$lo $lp"
    total[$k]+="$a $b "
  done
done

median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
printf '%-24s %10s %10s %8s %10s %10s\n' "case ($LC_ALL)" "ours (ms)" "grep (ms)" "ratio" "ours out" "grep out"
for k in "${!cases[@]}"; do
  IFS='|' read -r name _ <<< "${cases[$k]}"
  read -r -a t <<< "${total[$k]}"
  ours="" peer="" ratios=""
  for ((i = 0; i < ${#t[@]}; i += 2)); do
    ours+="${t[i]} " peer+="${t[i + 1]} "
    ratios+="$(awk -v a="${t[i]}" -v b="${t[i + 1]}" 'BEGIN {printf "%.4f", a / b}') "
  done
  read -r lo lp <<< "${lines[$k]}"
  printf '%-24s %10.1f %10.1f %7.2fx %10s %10s\n' "$name" \
    "$(median <<< "$ours" | awk '{print $1 / 1000}')" \
    "$(median <<< "$peer" | awk '{print $1 / 1000}')" "$(median <<< "$ratios")" "$lo" "$lp"
done
