#!/usr/bin/env bash
# The statements behind a folder view over 100,000 catalogue rows, beside the
# bare SQL through the SQLite C API. Reads BUILD_DIR and KV_BENCH_QUICK.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_DIR:-$here/../build}"
exe="$build/bin/bench_folder_view"
if [ ! -x "$exe" ]; then
  echo "bench_folder_view is not built in $build" >&2
  exit 1
fi
KV_BENCH_QUICK="${KV_BENCH_QUICK:-0}" "$exe"
