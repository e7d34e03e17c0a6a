#!/usr/bin/env bash
# Catalogue inserts through the write helper against the bare SQLite C API.
# Prints: BENCH catalogue_insert_vs_bare <ratio> x (and both rates).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
BUILD_DIR="${BUILD_DIR:-$here/../build}"
exe="$BUILD_DIR/bin/bench_catalogue_insert"
[ -x "$exe" ] || { echo "missing $exe (build with KV_BUILD_BENCH=ON)" >&2; exit 1; }
KV_BENCH_QUICK="${KV_BENCH_QUICK:-0}" "$exe"
