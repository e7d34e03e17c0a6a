#!/usr/bin/env bash
# The shooting-date navigator with its counts over 100,000 catalogue rows, beside
# the same counts in bare SQL through the SQLite C API. Reads BUILD_DIR and KV_BENCH_QUICK.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_DIR:-$here/../build}"
exe="$build/bin/bench_date_tree"
if [ ! -x "$exe" ]; then
  echo "bench_date_tree is not built in $build" >&2
  exit 1
fi
KV_BENCH_QUICK="${KV_BENCH_QUICK:-0}" "$exe"
