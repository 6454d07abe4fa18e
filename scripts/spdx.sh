#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that every source, header, script, CMake file, manual page and test
# locale that git tracks starts (after a #! line, or a locale source's
# comment_char and escape_char lines, which must come first) with the comment
# "SPDX-License-Identifier: MIT" in its own comment syntax.  With --fix,
# adds the line to each file that lacks it instead.
# Usage: scripts/spdx.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."
fix=0
[ "${1:-}" = --fix ] && fix=1
tag='SPDX-License-Identifier: MIT'

# The line a file must carry, or nothing for a file that is not checked.
line_for() {
  case $1 in
    fuzz/corpus/*) ;;
    *.c | *.h | *.map) echo "/* $tag */" ;;
    *.cpp | *.hpp) echo "// $tag" ;;
    CMakeLists.txt | */CMakeLists.txt | *.cmake | *.cmake.in | *.pc.in | *.sh | *.supp | debian/rules | \
      */meson.build | */meson_options.txt)
      echo "# $tag" ;;
    man/*.[1-9] | man/*.[1-9]*[a-z]) echo ".\\\" $tag" ;;
    tests/locales/*) echo "% $tag" ;;
    *) if [ "$(head -c 2 "$1")" = '#!' ]; then echo "# $tag"; fi ;;
  esac
}

missing=0
while IFS= read -r file; do
  [ -f "$file" ] || continue
  want=$(line_for "$file")
  [ -n "$want" ] || continue
  first=1
  [ "$(head -c 2 "$file")" = '#!' ] && first=2
  case $file in tests/locales/*) first=3 ;; esac
  [ "$(sed -n "${first}p" "$file")" = "$want" ] && continue
  if [ $fix -eq 1 ]; then
    # Rewritten in place, so the file keeps its mode.
    new=$(L=$want awk -v n="$first" 'NR == n { print ENVIRON["L"] } { print }' "$file"; echo x)
    printf '%s' "${new%x}" > "$file"
    echo "added: $file"
  else
    echo "no '$want' at line $first: $file"
    missing=$((missing + 1))
  fi
done < <(git ls-files)
if [ $missing -gt 0 ]; then
  echo "$missing file(s) lack the licence line; scripts/spdx.sh --fix adds it" >&2
  exit 1
fi
