#!/usr/bin/env bash
# Holds the code to the repository's own .clang-format and .clang-tidy.
# Usage: bash scripts/check-style.sh [build folder with compile_commands.json]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"

mapfile -t files < <(git ls-files '*.cpp' '*.h')
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "check-style: clang-format would change the files above (run: clang-format -i <file>)" >&2
  exit 1
fi
echo "check-style: clang-format clean (${#files[@]} files)"

log="$build/clang-tidy.log"
# clang-tidy reads each source as written, from a copy of the compile commands
# without the precompiled headers and with every source of a unity file as an
# entry of its own (see scripts/tidy-database.py).
tidy_db="$build/tidy"
mkdir -p "$tidy_db"
python3 scripts/tidy-database.py "$build/compile_commands.json" "$tidy_db/compile_commands.json"
checked="$PWD/(src|fuzz|bench)/.*\.cpp$"
count=$(grep -cE "\"file\": \"$PWD/(src|fuzz|bench)/.*\\.cpp\",?$" "$tidy_db/compile_commands.json" || true)
echo "check-style: clang-tidy checks $count files"
run-clang-tidy -p "$tidy_db" -j "$(nproc)" -quiet "$checked" >"$log" 2>&1 || true
# Findings are any warning or error the checks report (the Qt and system
# headers' own are not ours to mend and clang-tidy leaves them out).
findings=$(sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E "^[^ ]+:[0-9]+:[0-9]+: (warning|error):" || true)
if [ -n "$findings" ]; then
  echo "$findings" | sort -u | head -n 200 >&2
  echo "check-style: clang-tidy found the problems above (whole log: $log)" >&2
  exit 1
fi
if ! grep -q "$PWD/src/" "$log"; then
  echo "check-style: clang-tidy did not run" >&2
  exit 1
fi
echo "check-style: clang-tidy clean"
