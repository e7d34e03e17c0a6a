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
if ! run-clang-tidy -p "$build" -j "$(nproc)" -quiet -warnings-as-errors='*' "$PWD/(src|fuzz|bench)/.*\.cpp$" >"$log" 2>&1; then
  grep -E -A4 "(warning|error):" "$log" | grep -v "warnings generated" | head -n 200 >&2
  echo "check-style: clang-tidy found the problems above (whole log: $log)" >&2
  exit 1
fi
echo "check-style: clang-tidy clean"
