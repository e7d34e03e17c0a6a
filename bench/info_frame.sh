#!/usr/bin/env bash
# The information window's lists of 100 camera JPEGs (file information, EXIF,
# IPTC) beside exiv2 -pa on the same files in one process. Reads BUILD_DIR and
# KV_BENCH_QUICK (1: fewer rounds).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_DIR:-$here/../build}"
exe="$build/bin/bench_info_frame"
if [ ! -x "$exe" ]; then
  echo "bench_info_frame is not built in $build" >&2
  exit 1
fi
args=(--cache "$build/bench-cache/info_frame")
if [ "${KV_BENCH_QUICK:-0}" = "1" ]; then args+=(--quick); fi
"$exe" "${args[@]}"
