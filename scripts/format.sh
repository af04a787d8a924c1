#!/usr/bin/env bash
# The house style (.clang-format) over every C++ source of the tree.
#   scripts/format.sh            formats the files in place
#   scripts/format.sh FILE...    formats only these files (paths from the current folder)
#   scripts/format.sh --check    changes nothing; lists the files that differ and fails if any does
# Tables keep their hand-made columns between "// clang-format off" and "// clang-format on".
set -euo pipefail
formatter=clang-format-14  # one version: another would lay some lines out differently
if [ $# -gt 0 ] && [ "$1" != --check ]; then
  exec "$formatter" -i "$@"
fi
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'sim/*.cpp' 'sim/*.h' \
                                  'bench/*.cpp' 'tools/*.cpp' 'tools/*.h')
if [ "${1:-}" = --check ]; then
  bad=0
  for f in "${files[@]}"; do
    if ! "$formatter" --dry-run --Werror "$f" >/dev/null 2>&1; then
      echo "not in the house style: $f (scripts/format.sh formats it)"
      bad=1
    fi
  done
  exit "$bad"
fi
"$formatter" -i "${files[@]}"
