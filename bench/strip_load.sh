#!/usr/bin/env bash
# The importer's strip loader (fingerprint, both thumbnails, catalogue row) on
# 12-megapixel JPEGs beside djpeg. Reads BUILD_DIR, KV_BENCH_QUICK (1: five
# photos) and KV_BENCH_PHOTOS (a folder of the user's own JPEGs, sub-folders
# included, instead of the generated ones, which it shares with the thumbnail
# benchmark).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_DIR:-$here/../build}"
exe="$build/bin/bench_strip_load"
if [ ! -x "$exe" ]; then
  echo "bench_strip_load is not built in $build" >&2
  exit 1
fi
args=(--cache "$build/bench-cache/thumbnail")
if [ "${KV_BENCH_QUICK:-0}" = "1" ]; then args+=(--quick); fi
if [ -n "${KV_BENCH_PHOTOS:-}" ]; then args+=(--photos "$KV_BENCH_PHOTOS"); fi
exec "$exe" "${args[@]}"
