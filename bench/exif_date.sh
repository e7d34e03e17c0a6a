#!/usr/bin/env bash
# Shooting dates of camera JPEGs through the importer's own EXIF reader beside
# exiv2 reading the same files in one process. Reads BUILD_DIR and
# KV_BENCH_QUICK (1: 300 files instead of 2,000).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_DIR:-$here/../build}"
exe="$build/bin/bench_exif_date"
if [ ! -x "$exe" ]; then
  echo "bench_exif_date is not built in $build" >&2
  exit 1
fi
args=(--cache "$build/bench-cache/exif_date")
if [ "${KV_BENCH_QUICK:-0}" = "1" ]; then args+=(--quick); fi
"$exe" "${args[@]}"
