#!/usr/bin/env bash
# Scanning speed of 12-megapixel JPEGs beside djpeg (once per file) and one
# vipsthumbnail over all the files, and the scanner's peak memory for a small
# and a large number of files. Reads BUILD_DIR, KV_BENCH_QUICK (1: 40 photos;
# 200 and 2,000 files for memory) and KV_BENCH_PHOTOS (a folder of the user's
# own JPEGs, sub-folders included, the same files for every tool; the
# catalogue made from them is kept as $BUILD_DIR/bench-catalogue.dat).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_DIR:-$here/../build}"
exe="$build/bin/bench_scan"
if [ ! -x "$exe" ]; then
  echo "bench_scan is not built in $build" >&2
  exit 1
fi
args=(--cache "$build/bench-cache/scan")
if [ "${KV_BENCH_QUICK:-0}" = "1" ]; then args+=(--quick); fi
if [ -n "${KV_BENCH_PHOTOS:-}" ]; then
  args+=(--photos "$KV_BENCH_PHOTOS" --catalogue "$build/bench-catalogue.dat")
fi
"$exe" "${args[@]}"
