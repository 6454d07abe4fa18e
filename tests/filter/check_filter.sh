#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Drives the built tovan-filter as a user's shell does: arguments, standard
# input, files, locales, and what it prints where, with what exit status.
# Usage: check_filter.sh PATH-TO-tovan-filter VERSION WORK-DIR [EMULATOR...]
# A cross-built command runs through the EMULATOR given (qemu-user).
set -uo pipefail
filter=$1 version=$2 work=$3
shift 3
filter=("$@" "$filter")
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 2
export LC_ALL=C
unset LANG LC_CTYPE LANGUAGE

failures=0
fail() { printf 'FAIL: %s\n' "$*" >&2; failures=$((failures + 1)); }

# check NAME STATUS STDOUT STDERR-REGEX INPUT -- ARGS...
# Runs the command with INPUT on standard input; an empty STDERR-REGEX means
# standard error must stay empty.
check() {
  local name=$1 status=$2 out=$3 err=$4 input=$5
  shift 6
  printf '%b' "$input" > stdin.txt
  "${filter[@]}" "$@" < stdin.txt > stdout.txt 2> stderr.txt
  local got=$?
  [ "$got" -eq "$status" ] || fail "$name: exit status $got, not $status"
  [ "$(cat stdout.txt)" = "$(printf '%b' "$out")" ] ||
    fail "$name: printed [$(cat stdout.txt)], not [$(printf '%b' "$out")]"
  if [ -z "$err" ]; then
    [ -s stderr.txt ] && fail "$name: wrote to standard error: $(cat stderr.txt)"
  else
    grep -Eq -- "$err" stderr.txt || fail "$name: standard error [$(cat stderr.txt)] lacks /$err/"
  fi
}

printf 'notes.md\nREADME.MD\n' > a.md
printf 'report.txt\n' > b.txt
mkdir dir

lines='Report Final.TXT\nnotes.md\n  report.TXT \r\n'

# What fits, trimmed; case ignored.
check "fits, trimmed"            0 'Report Final.TXT\nreport.TXT' '' "$lines" -- 'report*.txt'
check "nothing fits"             1 ''                               '' "$lines" -- '*.pdf'
check "-v keeps the others"      0 'notes.md'                       '' "$lines" -- -v 'report*.txt'
check "-v, everything fits"      1 ''                               '' "$lines" -- -v '*'
check "-n numbers input lines"   0 '1:Report Final.TXT\n3:report.TXT' '' "$lines" -- -n 'report*'
check "-c counts"                0 '2'                              '' "$lines" -- -c 'report*'
check "-c, none: 0 and status 1" 1 '0'                              '' "$lines" -- -c '*.pdf'
check "-cv combined"             0 '1'                              '' "$lines" -- -cv 'report*'
check "-n -v"                    0 '2:notes.md'                     '' "$lines" -- -n -v 'report*'
# A line holding the literal of '*literal*' fits only where trimming leaves
# the literal whole, whether or not the line is printed.
check "-c, literal cut by the leading trim"  0 '1' '' ' x\ny x\n' -- -c '* x*'
check "-c, literal cut by the trailing trim" 0 '1' '' 'x \nx y\n' -- -c '*x *'
check "-c, literal cut by a trimmed CR"      1 '0' '' 'abc\r\n' -- -c "$(printf '*c\r*')"
check "-c, cut, then whole on its line"      0 '1' '' ' x x\n' -- -c '* x*'
check "-l, literal only in the trimmed part" 1 ''  '' ' x\nx \n' -- -l '* x*'
check "-q, literal only in the trimmed part" 1 ''  '' ' x\nx \n' -- -q '* x*'
check "-n, lines between kept lines counted" 0 '2:ab\n5:b' '' 'a\nab\nc\nd\nb\n' -- -n '*b*'
check "? and leading whitespace" 0 'a b\na  \t b'                          '' 'a b\nab\na  \t b\n' -- 'a ?'
check "last line without newline" 0 'tail'                          '' 'head\ntail' -- 't*'
check "empty input"              1 ''                               '' '' -- '*'
check "empty line fits *"        0 '\n'                             '' '\n' -- '*'
check "-- before a dash pattern" 0 '-x'                             '' '-x\ny\n' -- -- '-x'
check "a lone - is a pattern"    0 '-'                              '' '-\ny\n' -- '-'
# Input holding a NUL byte is binary: that it matches is said instead of
# its lines, unless -a.  A NUL byte ends the line's text: the part after it
# is not seen.
check "binary: said, not printed" 0 ''   '^tovan-filter: \(standard input\): binary file matches$' \
  'abc\0def\nxyz\n' -- 'abc'
check "binary, -a: text before NUL" 0 'abc'                         '' 'abc\0def\nxyz\n' -- -a 'abc'
check "binary: text after NUL unseen" 1 ''                          '' 'abc\0def\n' -- '*def'
check "binary, -a -n: one line"  0 '2:abc'                          '' 'x\nabc\0def\n' -- -an 'a*'
check "binary, --text"           0 'abc'                            '' 'abc\0def\n' -- --text 'abc'
check "binary, -c counts"        0 '2'                              '' 'abc\0\nabc\nx\n' -- -c 'abc'
check "binary, -q"               0 ''                               '' 'abc\0\n' -- -q 'abc'
check "binary, -v"               0 '' 'binary file matches$'           'abc\0\nabc\n' -- -v 'x'

# Files: named when more than one; - is standard input.
check "one file, unnamed"        0 'notes.md\nREADME.MD'            '' '' -- '*.md' a.md
check "two files, named"         0 'a.md:notes.md\na.md:README.MD\nb.txt:report.txt' '' '' -- '*.*' a.md b.txt
check "- among files"            0 '(standard input):stdin.md\na.md:notes.md\na.md:README.MD' '' \
  'stdin.md\n' -- '*.md' - a.md
check "-c per file"              0 'a.md:2\nb.txt:0'                '' '' -- -c '*.md' a.md b.txt
check "-n per file"              0 'a.md:2:README.MD\nb.txt:1:report.txt'             '' '' -- -n 'r*' a.md b.txt

# Options anywhere before --, as grep takes them; -h names no file, -H does.
check "options after the pattern" 0 '2'                             '' '' -- '*.md' -c a.md
check "options after the files"  0 'a.md:2\nb.txt:0'                '' '' -- '*.md' a.md b.txt -c
check "-- ends the options"      2 '' '^tovan-filter: -c: No such file or directory$' '' -- '*.md' -- -c
check "-i changes nothing"        0 'Report Final.TXT\nreport.TXT' '' "$lines" -- -i --ignore-case 'report*.txt'
check "long options"             0 '2'                              '' "$lines" -- --count --invert-match '*.md'
check "--line-number"            0 '2:notes.md'                     '' "$lines" -- --line-number '*.md'
check "-h: no file names"        0 'notes.md\nREADME.MD\nreport.txt' '' '' -- -h '*.*' a.md b.txt
check "--no-filename"            0 '2\n0'                           '' '' -- --no-filename -c '*.md' a.md b.txt
check "-H: one file named"       0 'b.txt:report.txt'               '' '' -- -H '*' b.txt
check "--with-filename, stdin"   0 '(standard input):x'             '' 'x\n' -- --with-filename '*'
check "-e: any of them fits"     0 'notes.md\nreport.txt'           '' '' -- -h -e 'n*' -e '*.txt' a.md b.txt
check "-e: a pattern with a dash" 0 '-x'                            '' '-x\ny\n' -- -e -x
check "--regexp=PATTERN"         0 'y'                              '' '-x\ny\n' -- --regexp=y
check "-e: no pattern operand"   0 'b.txt:report.txt'               '' '' -- -e '*.txt' a.md b.txt
check "-l: files with a line"    0 'a.md'                           '' '' -- -l '*.md' a.md b.txt
check "-l -v"                    0 'b.txt'                          '' '' -- --files-with-matches -v '*.md' a.md b.txt
check "-l, none"                 1 ''                               '' '' -- -l '*.pdf' a.md b.txt
check "-q: nothing printed"      0 ''                               '' "$lines" -- -q 'report*'
check "-q: none fits"            1 ''                               '' "$lines" -- --quiet '*.pdf'
check "-q stops at a match"      0 ''                               '' '' -- --silent '*.md' a.md missing.md
check "-q: a match beats an error" 0 ''                     'missing' '' -- -q '*.md' missing.md a.md
check "-q: an error, no match"   2 ''                               'missing' '' -- -q 'zzz' missing.md a.md

# Errors: status 2 and a message naming the file, the other files still read.
check "missing file"             2 'a.md:notes.md\na.md:README.MD' '^tovan-filter: missing\.md: No such file or directory$' \
  '' -- '*.md' missing.md a.md
check "missing file, no match"   2 '' 'missing' '' -- 'zzz' missing.md
check "a directory"              2 'a.md:notes.md\na.md:README.MD' '^tovan-filter: dir: Is a directory$' \
  '' -- '*.md' dir a.md
# A file past 2 GiB opens on a 32-bit system too; sparse, and -l stops at
# the first line, so nothing of the hole is read.
printf 'hello\n' > past-2-gib.txt && truncate -s 3G past-2-gib.txt
check "a file past 2 GiB"        0 'past-2-gib.txt' '' '' -- -l 'hello' past-2-gib.txt
rm -f past-2-gib.txt
# Usage errors as grep words them: what is wrong, in getopt_long()'s words,
# then where to read more, and status 2.
usage_lines="Usage: tovan-filter [OPTION]... PATTERNS [FILE]...
Try 'tovan-filter --help' for more information."
usage() {  # NAME FIRST-LINE ARGS...: standard error is FIRST-LINE, if any, and the usage lines
  local name=$1 first=$2
  shift 2
  "${filter[@]}" "$@" < /dev/null > stdout.txt 2> stderr.txt
  local got=$? want=${first:+$first$'\n'}$usage_lines
  [ "$got" -eq 2 ] || fail "$name: exit status $got, not 2"
  [ -s stdout.txt ] && fail "$name: printed [$(cat stdout.txt)]"
  [ "$(cat stderr.txt)" = "$want" ] || fail "$name: standard error [$(cat stderr.txt)], not [$want]"
}
usage "unknown option"        "tovan-filter: invalid option -- 'x'" -x '*'
usage "unknown in a cluster"  "tovan-filter: invalid option -- 'x'" --count -cx '*'
usage "unknown long option"   "tovan-filter: unrecognized option '--bogus'" --bogus '*'
usage "long option, argument" "tovan-filter: option '--count' doesn't allow an argument" --count=2 '*'
usage "-e without a pattern"  "tovan-filter: option requires an argument -- 'e'" -e
usage "--regexp without one"  "tovan-filter: option '--regexp' requires an argument" --regexp
usage "-m without a number"   "tovan-filter: option requires an argument -- 'm'" -m
usage "ambiguous long option" \
  "tovan-filter: option '--lin' is ambiguous; possibilities: '--line-number' '--line-buffered'" --lin '*'
usage "a prefix of one is it" "" --coun
usage "no pattern"            ""
usage "only options"          "" -c
# The matcher follows at most 14 literal runs after wildcards: a pattern
# with more could never fit, so it is refused, naming the limit.
runs14=$(printf '*x%.0s' $(seq 14)) runs15=$(printf '*x%.0s' $(seq 15))
check "14 runs after wildcards"  0 'xxxxxxxxxxxxxxx'                '' 'xxxxxxxxxxxxxxx\n' -- "$runs14"
check "15 runs: refused"         2 '' "has 15 literal runs after wildcards.* 14$" \
  'xxxxxxxxxxxxxxx\n' -- "$runs15"
check "15 runs with -v too"      2 '' 'has 15 literal runs'         'x\n' -- -v -e 'a' -e "${runs15}y"
check "runs of the head are free" 0 'a b cxxxxxxxxxxxxxx'          '' 'a b cxxxxxxxxxxxxxx\n' -- "a b c$runs14*"
check "--help"                   0 "$("${filter[@]}" --help)" '' '' -- --help
grep -q '^Usage: tovan-filter ' stdout.txt || fail "--help: no usage line"
for option in -c -n -v -q -l -H -h -e -a -i -s -m -L -Z -r -R --ignore-case --count --line-number --invert-match --quiet \
  --files-with-matches --with-filename --no-filename --regexp --text --no-messages --max-count --files-without-match \
  --label --null --recursive --dereference-recursive --line-buffered --help --version; do
  grep -q -- "$option\\b" stdout.txt || fail "--help does not tell of $option"
done
check "--version"                0 "tovan-filter $version" '' '' -- --version

# Side by side with grep: the options grep scripts use, on lines that need
# no trimming, where a pattern and grep -i -x with a regular expression
# keep the same lines.  Output, messages (but for the program's name) and
# exit status must be grep's.
# side NAME PATTERN REGEX ARGS...: both on stdin.txt (as it stands), in the
# working directory; PATTERN and REGEX - for none.
side() {
  local name=$1 pattern=$2 regex=$3
  shift 3
  local ours=("$@") theirs=(-i -x "$@")
  [ "$pattern" = - ] || ours+=(-e "$pattern")
  [ "$regex" = - ] || theirs+=(-e "$regex")
  "${filter[@]}" "${ours[@]}" < "$work/stdin.txt" > "$work/ours.out" 2> "$work/ours.err"
  local got=$?
  grep "${theirs[@]}" < "$work/stdin.txt" > "$work/grep.out" 2> "$work/grep.err"
  local want=$?
  sed -i 's/\bgrep\b/tovan-filter/g' "$work/grep.err"
  [ "$got" -eq "$want" ] || fail "$name: exit status $got, grep's $want"
  cmp -s "$work/ours.out" "$work/grep.out" ||
    fail "$name: printed [$(od -c "$work/ours.out" | head -5)], grep [$(od -c "$work/grep.out" | head -5)]"
  cmp -s "$work/ours.err" "$work/grep.err" ||
    fail "$name: said [$(cat "$work/ours.err")], grep [$(cat "$work/grep.err")]"
}
if ! grep -V 2> /dev/null | grep -q 'GNU grep'; then
  fail "GNU grep not found: the options are compared with its"
else
  printf 'abc\nxyz\nABC\nabcd\nabc\n' > stdin.txt
  printf 'abc\nx\n' > one.txt
  printf 'x\ny\n' > none.txt
  # Usage errors grep has too.
  side "grep: unknown option"     - -  -j abc
  side "grep: unknown long"       - -  --bogus abc
  side "grep: an argument"        - -  --count=2 abc
  side "grep: -e alone"           - -  -e
  side "grep: --regexp alone"     - -  --regexp
  side "grep: ambiguous"          - -  --files-with abc
  side "grep: no pattern"         - -
  side "grep: bad -m"             - -  -m x abc
  side "grep: -m, a suffix"       - -  -m 1k abc
  side "grep: -m, empty"          - -  -m '' abc
  # -m, --max-count
  side "grep: -m 1"               abc abc  -m 1
  side "grep: -m 2 -n"            abc abc  -n -m 2
  side "grep: -m 2 -c"            abc abc  -c --max-count=2
  side "grep: -m 1 -v"            abc abc  -v -m 1
  side "grep: -m 1 -cv"           abc abc  -cv -m 1
  side "grep: -m 0"               abc abc  -m 0
  side "grep: -m 0 -c"            abc abc  -c -m 0
  side "grep: -m 0 -L"            abc abc  -L -m 0 one.txt missing.txt
  side "grep: -m -1"              abc abc  -m -1
  side "grep: -m +2"              abc abc  -m +2
  side "grep: -m, huge"           abc abc  -m 99999999999999999999999
  side "grep: -m, per file"       abc abc  -m 1 - one.txt
  side "grep: -m 1 -l"            abc abc  -m 1 -l - one.txt none.txt
  # Standard input stops right after the last line kept, for the next reader.
  for args in "-m1" "-m2 -c" "-m1 -v" "-m9"; do
    (set -f; "${filter[@]}" $args abc; echo "then:"; cat) < stdin.txt > ours.out 2>&1
    (set -f; grep -i -x $args abc; echo "then:"; cat) < stdin.txt > grep.out 2>&1
    cmp -s ours.out grep.out || fail "grep: $args leaves [$(cat ours.out)] to read, grep [$(cat grep.out)]"
  done
  # So it does where '*literal*' lines are counted from where the search
  # found the literal.
  for args in "-m1 -c" "-m2 -c" "-m2 -q"; do
    (set -f; "${filter[@]}" $args '*abc*'; echo "then:"; cat) < stdin.txt > ours.out 2>&1
    (set -f; grep -i -x $args '.*abc.*'; echo "then:"; cat) < stdin.txt > grep.out 2>&1
    cmp -s ours.out grep.out || fail "grep: $args '*abc*' leaves [$(cat ours.out)] to read, grep [$(cat grep.out)]"
  done
  # -L, --files-without-match; -l and -L, the last counts; -q outranks both.
  side "grep: -L"                 abc abc  -L one.txt none.txt - missing.txt
  side "grep: -L, all have"       abc abc  --files-without-match one.txt
  side "grep: -L -v"              abc abc  -L -v one.txt none.txt
  side "grep: -l -L"              abc abc  -l -L one.txt none.txt
  side "grep: -L -l"              abc abc  -L -l one.txt none.txt
  side "grep: -L -c"              abc abc  -L -c one.txt none.txt
  side "grep: -q -L"              abc abc  -q -L none.txt
  side "grep: -L, a directory"    abc abc  -L dir one.txt
  # -s, --no-messages: unreadable files unnamed, the status still 2.
  side "grep: -s"                 abc abc  -s missing.txt one.txt dir
  side "grep: -s, nothing kept"   abc abc  --no-messages missing.txt none.txt
  side "grep: -s -q"              abc abc  -s -q missing.txt none.txt
  # --label, -Z, --null
  side "grep: --label"            abc abc  --label=from -H
  side "grep: --label -c"         abc abc  --label=from -c - one.txt
  side "grep: --label -L"         abc abc  --label=from -L none.txt -
  side "grep: -Z"                 abc abc  -Z - one.txt
  side "grep: -Z -n"              abc abc  --null -n - one.txt
  side "grep: -Z -c"              abc abc  -Z -c - one.txt none.txt
  side "grep: -Z -l"              abc abc  -Zl - one.txt none.txt
  side "grep: -Z -L"              abc abc  -ZL - one.txt none.txt
  side "grep: -Z, one file"       abc abc  -Z one.txt
  side "grep: -Z -h"              abc abc  -Z -h one.txt none.txt
  # Under qemu-user a 32-bit program lists directories through the host's
  # 64-bit kernel, whose ext4 offsets need not fit its 32-bit ones: glibc's
  # fts then ends a directory early and says nothing.  A 32-bit kernel, or a
  # 64-bit one's compat calls, give offsets that fit, so the walks are
  # checked natively and on the 64-bit targets.
  case ${filter[0]##*/} in
    qemu-arm | qemu-armeb | qemu-i386 | qemu-ppc | qemu-mips | qemu-mipsel | qemu-hppa | qemu-m68k | qemu-sh4)
      echo "the -r and -R cases skipped: a 32-bit program under qemu-user" ;;
    *)
      # -r, -R: directories read depth first; links inside followed by -R only;
      # FIFOs and devices inside never read; without FILE, '.' unnamed.
      mkdir -p tree/sub/deeper tree/empty
      printf 'abc\nx\n' > tree/a.txt
      printf 'xyz\n' > tree/sub/b.txt
      printf 'ABC\nabc\n' > tree/sub/deeper/c.txt
      printf 'abc\0\n' > tree/sub/bin.dat
      printf 'abc\n' > outside.txt
      ln -s ../outside.txt tree/to-file
      ln -s sub/deeper tree/to-dir
      mkfifo tree/sub/fifo
      side "grep: -r"                 abc abc  -r tree
      side "grep: -r -n"              abc abc  -rn tree
      side "grep: -r -c"              abc abc  -rc tree
      side "grep: -r -l"              abc abc  -rl tree
      side "grep: -r -L"              abc abc  -rL tree
      side "grep: -r -h"              abc abc  -rh tree
      side "grep: -r -Z -l"           abc abc  -rZl tree
      side "grep: -r, a link named"   abc abc  -r tree/to-dir
      side "grep: -r, a file"         abc abc  -r tree/a.txt
      side "grep: -r, files and trees" abc abc -r tree/a.txt tree/sub - missing.txt
      side "grep: -r, d/"             abc abc  -r tree/
      side "grep: -r, d//"            abc abc  -r tree//
      side "grep: --recursive -q"     abc abc  --recursive -q tree
      cd tree || exit 2
      side "grep: -r, no FILE"        abc abc  -r
      side "grep: -r, ."              abc abc  -r .
      side "grep: -r -l, no FILE"     abc abc  -rl
      cd "$work" || exit 2
      # Without -r a directory cannot be read.
      side "grep: a directory"        abc abc  tree tree/a.txt
      rm tree/sub/fifo
      side "grep: -R"                 abc abc  -R tree
      side "grep: -R -c"              abc abc  --dereference-recursive -c tree
      side "grep: -R -r"              abc abc  -R -r tree
      ln -s nowhere tree/dangling
      side "grep: -r, a dangling link" abc abc -r tree
      side "grep: -R, a dangling link" abc abc -R tree
      side "grep: -R -s, dangling"    abc abc  -Rs tree
      rm tree/dangling
      ln -s .. tree/sub/up
      side "grep: -R, a loop"         abc abc  -R tree
      side "grep: -r, a loop unseen"  abc abc  -r tree
      ;;
  esac
  # Output going to an input: that input is not read (its lines kept would
  # come round again, for ever), the others are.
  for who in ours grep; do
    printf 'abc\n' > self.txt
    if [ $who = ours ]; then
      "${filter[@]}" abc one.txt self.txt >> self.txt 2> $who.err
    else
      grep -i -x abc one.txt self.txt >> self.txt 2> $who.err
    fi
    echo "status $?" >> self.txt
    mv self.txt $who.out
  done
  sed -i 's/\bgrep\b/tovan-filter/g' grep.err
  cmp -s ours.out grep.out && cmp -s ours.err grep.err ||
    fail "grep: output to an input: [$(cat ours.out ours.err)], grep [$(cat grep.out grep.err)]"
  rm -rf tree outside.txt one.txt none.txt
fi

# --line-buffered: each line kept leaves at once, though the input goes on.
rm -f lines.fifo && mkfifo lines.fifo
"${filter[@]}" --line-buffered abc < lines.fifo 2>&1 | cat > lines.out &
reader=$!
exec 3> lines.fifo
printf 'abc\nxyz\n' >&3
for _ in $(seq 100); do [ -s lines.out ] && break; sleep 0.1; done
[ "$(cat lines.out)" = abc ] || fail "--line-buffered: [$(cat lines.out)] after a line, not [abc]"
exec 3>&-
wait "$reader" || fail "--line-buffered: exit status $?"
rm -f lines.fifo lines.out

# A full disk: the write error is reported and the status is 2, for lines,
# counts and help alike.
full() {  # NAME ARGS...
  local name=$1
  shift
  "${filter[@]}" "$@" < big.txt > /dev/full 2> stderr.txt
  local got=$?
  [ "$got" -eq 2 ] || fail "$name to /dev/full: exit status $got, not 2"
  grep -q '^tovan-filter: write error: No space left on device$' stderr.txt ||
    fail "$name to /dev/full: standard error [$(cat stderr.txt)]"
}
for i in $(seq 1000); do printf 'line %d of many\n' "$i"; done > big.txt
full "lines" '*'
full "a few bytes" 'line 1 *'
full "a count" -c '*'
full "help" --help
full "version" --version

# A write that fails ends endless input too: the command stops, says so,
# and exits 2.
yes abc | timeout 60 "${filter[@]}" abc > /dev/full 2> stderr.txt
got=${PIPESTATUS[1]}
[ "$got" -eq 2 ] || fail "endless input to /dev/full: exit status $got, not 2"
[ "$(cat stderr.txt)" = 'tovan-filter: write error: No space left on device' ] ||
  fail "endless input to /dev/full: standard error [$(cat stderr.txt)]"

# A NUL byte in a last line that has no newline: the search for the next
# line's start must stop at the end of the input.
check "NUL in an unterminated last line" 1 '' '' 'abc\nx\0y' -- needle
check "NUL in an unterminated last line, -v" 0 'abc\nx' '' 'abc\nx\0y' -- -a -v needle

# Failures that no input brings about, put in by a preloaded library
# (TOVAN_FAULT_SHIM; see fault.c).  Under a sanitizer the executable holds
# its own realloc(), which the library cannot replace; the sanitizer's
# allocator is told to refuse large blocks instead where that suffices.
sanitized=${ASAN_OPTIONS:+yes}
# faulty NAME INPUT-FILE VAR=VALUE... -- ARGS...: runs the command with the
# fault library and the settings, its fault log in fault.log.
faulty() {
  local name=$1 input=$2
  shift 2
  local settings=("TOVAN_FAULT_LOG=$work/fault.log")
  while [ "$1" != -- ]; do settings+=("$1"); shift; done
  shift
  rm -f fault.log
  if [ ${#filter[@]} -gt 1 ] && [[ ${filter[0]##*/} == qemu-* ]]; then
    # The emulator is a program of this machine: the library is for the
    # emulated one alone.
    settings+=("QEMU_SET_ENV=LD_PRELOAD=$TOVAN_FAULT_SHIM")
  else
    settings+=("LD_PRELOAD=$TOVAN_FAULT_SHIM")
  fi
  timeout 60 env "${settings[@]}" "${filter[@]}" "$@" < "$input" > stdout.txt 2> stderr.txt
}
# made NAME WHAT: the fault log says WHAT happened.
made() {
  grep -qx "$2" fault.log 2> /dev/null || fail "$1: the fault was not made (log: $(cat fault.log 2> /dev/null))"
}
if [ -z "${TOVAN_FAULT_SHIM:-}" ]; then
  fail "TOVAN_FAULT_SHIM names no fault library (ctest sets it)"
else
  # The buffer cannot grow for a long line: one message, nothing printed,
  # status 2, and the command does not go on to try again.
  { head -c $((3 * 1024 * 1024)) /dev/zero | tr '\0' a; printf '\nabc\n'; } > long.txt
  if [ -n "$sanitized" ]; then
    ASAN_OPTIONS=$ASAN_OPTIONS:max_allocation_size_mb=2 TSAN_OPTIONS=${TSAN_OPTIONS:-}:max_allocation_size_mb=2 \
      faulty "buffer" long.txt -- 'a*'
    got=$?
    # The sanitizer says it refused; that is its word, not the command's.
    sed -i -E '/^==[0-9]*==WARNING: (Address|Thread)Sanitizer failed to allocate/d' stderr.txt
  else
    faulty "buffer" long.txt TOVAN_FAULT_REALLOC_ABOVE=$((2 * 1024 * 1024)) -- 'a*'
    got=$?
    made "buffer" "realloc failed"
  fi
  [ "$got" -eq 2 ] || fail "buffer: exit status $got, not 2"
  [ "$(cat stderr.txt)" = 'tovan-filter: (standard input): Cannot allocate memory' ] ||
    fail "buffer: standard error [$(cat stderr.txt)]"
  [ -s stdout.txt ] && fail "buffer: printed $(wc -c < stdout.txt) bytes"
  rm -f long.txt

  # No room for a second pattern: said, status 2.
  faulty "patterns" /dev/null TOVAN_FAULT_REALLOC=2 -- -e a -e b
  got=$?
  if [ -s fault.log ] || [ -z "$sanitized" ]; then
    made "patterns" "realloc failed"
    [ "$got" -eq 2 ] || fail "patterns: exit status $got, not 2"
    [ "$(cat stderr.txt)" = 'tovan-filter: Cannot allocate memory' ] ||
      fail "patterns: standard error [$(cat stderr.txt)]"
  else
    echo "not run under the sanitizer, whose realloc() cannot be replaced: no room for a pattern"
  fi

  # A signal arrives while read() waits for input: the read is tried again,
  # not taken for an error.
  rm -f fifo && mkfifo fifo
  (sleep 1; printf 'abc\nxyz\n') > fifo &
  faulty "signal" fifo TOVAN_FAULT_SIGNAL_MS=100 -- abc
  got=$?
  wait
  made "signal" "signal"
  [ "$got" -eq 0 ] || fail "signal during read(): exit status $got, not 0"
  [ "$(cat stdout.txt)" = abc ] || fail "signal during read(): printed [$(cat stdout.txt)]"
  [ -s stderr.txt ] && fail "signal during read(): standard error [$(cat stderr.txt)]"
  rm -f fifo
fi

# A 100 MiB line is read, matched and printed whole.
{ head -c $((100 * 1024 * 1024)) /dev/zero | tr '\0' a; printf 'Z\nshort\n'; } > huge.txt
"${filter[@]}" -n 'a*z' huge.txt > huge.out 2> stderr.txt
got=$?
[ "$got" -eq 0 ] || fail "100 MiB line: exit status $got"
[ -s stderr.txt ] && fail "100 MiB line: standard error $(cat stderr.txt)"
[ "$(wc -c < huge.out)" -eq $((100 * 1024 * 1024 + 4)) ] || fail "100 MiB line: printed $(wc -c < huge.out) bytes"
[ "$(head -c 3 huge.out)" = "1:a" ] && [ "$(tail -c 3 huge.out)" = "aZ" ] || fail "100 MiB line: printed the wrong text"
rm -f huge.txt huge.out

# The locale comes from the environment: case follows LC_ALL, or LC_CTYPE
# when LC_ALL is unset.  In Latin-9, 0xE4 is the small of 0xC4; in Turkish
# Latin-5 the capital of i is 0xDD, not I.
if ! command -v localedef > /dev/null; then
  fail "localedef not found: run scripts/deps.sh"
else
  export LOCPATH=$work/locales
  mkdir -p "$LOCPATH"
  # Locale files are read in the command's byte order, which may not be this
  # machine's: the ELF header says which (its sixth byte, 1 or 2).
  order=--little-endian
  [ "$(od -An -tu1 -j5 -N1 "${filter[-1]}" | tr -d ' ')" = 2 ] && order=--big-endian
  localedef $order -i de_DE -f ISO-8859-15 "$LOCPATH/de_DE.ISO-8859-15" 2> localedef.log &&
    localedef $order -i tr_TR -f ISO-8859-9 "$LOCPATH/tr_TR.ISO-8859-9" 2>> localedef.log ||
    fail "localedef: $(cat localedef.log)"
  check "Latin-9 in C"          1 ''          '' '\xe4pfel\n' -- "$(printf '\xc4PFEL')"
  LC_ALL=de_DE.ISO-8859-15 check "Latin-9 by LC_ALL" 0 '\xe4pfel' '' '\xe4pfel\n' -- "$(printf '\xc4PFEL')"
  (unset LC_ALL; LC_CTYPE=de_DE.ISO-8859-15 check "Latin-9 by LC_CTYPE" 0 '\xe4pfel' '' '\xe4pfel\n' \
    -- "$(printf '\xc4PFEL')"; exit $failures) || failures=$?
  check "i and I in C"          0 'istanbul' '' 'istanbul\n' -- 'ISTANBUL'
  LC_ALL=tr_TR.ISO-8859-9 check "i and I in Turkish" 1 '' '' 'istanbul\n' -- 'ISTANBUL'
  LC_ALL=tr_TR.ISO-8859-9 check "i and 0xDD in Turkish" 0 'istanbul' '' 'istanbul\n' -- "$(printf '\xddSTANBUL')"
  # A locale that is not installed leaves the C locale, without a word.
  LC_ALL=xx_XX.nowhere check "unknown locale"        0 'istanbul' '' 'istanbul\n' -- 'ISTANBUL'
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "tovan-filter behaves as documented"
