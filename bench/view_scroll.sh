#!/usr/bin/env bash
# The browser's thumbnail view scrolled through 100,000 catalogue rows with
# stored thumbnails (10,000 with --quick), its opening beside the bare query,
# and the same scroll while the scanner catalogues 12-megapixel JPEGs (kept in
# $BUILD_DIR/bench-cache/scan beside the scan benchmark's) on every core.
# Reads BUILD_DIR and KV_BENCH_QUICK.
set -euo pipefail
BUILD_DIR="${BUILD_DIR:-$(cd "$(dirname "$0")/.." && pwd)/build}"
exe="$BUILD_DIR/bin/bench_view_scroll"
if [ ! -x "$exe" ]; then
  echo "bench_view_scroll is not built in $BUILD_DIR" >&2
  exit 1
fi
QT_QPA_PLATFORM=offscreen KV_BENCH_QUICK="${KV_BENCH_QUICK:-0}" "$exe" --cache "$BUILD_DIR/bench-cache/scan" 2>&1 | grep -E '^(BENCH|#) '
