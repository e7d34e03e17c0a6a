#!/usr/bin/env bash
# The main program's time to its first paint with a 100,000-row catalogue,
# over the same for the smallest window program, both on one virtual X
# display. Reads BUILD_DIR and KV_BENCH_QUICK.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_DIR:-$here/../build}"
exe="$build/bin/bench_startup"
if [ ! -x "$exe" ]; then
  echo "bench_startup is not built in $build (it needs libxcb-damage0-dev)" >&2
  exit 1
fi
if ! command -v xvfb-run > /dev/null; then
  echo "xvfb-run is missing (package xvfb)" >&2
  exit 1
fi
KV_BENCH_QUICK="${KV_BENCH_QUICK:-0}" xvfb-run -a -s "-noreset -screen 0 1280x1024x24" "$exe" 2>&1 | grep -E '^(BENCH|#) '
