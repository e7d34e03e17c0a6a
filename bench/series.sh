#!/usr/bin/env bash
# Grouping 20,000 pictures into time series against 2,000: the ratio of the
# times for the slowest algorithm.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_DIR:-$here/../build}"
if [ "${KV_BENCH_QUICK:-0}" = "1" ]; then exec "$build/bin/bench_series" --quick; fi
exec "$build/bin/bench_series"
