#!/usr/bin/env bash
# Frame time of the thumbnail grid with 100,000 items, beside a QListView in
# icon mode (20,000 items with --quick).
set -euo pipefail
BUILD_DIR="${BUILD_DIR:-$(cd "$(dirname "$0")/.." && pwd)/build}"
QT_QPA_PLATFORM=offscreen KV_BENCH_QUICK="${KV_BENCH_QUICK:-0}" "$BUILD_DIR/bin/bench_grid" 2>&1 | grep -E '^(BENCH|#) '
