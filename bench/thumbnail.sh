#!/usr/bin/env bash
# The catalogue thumbnails of 12-megapixel JPEGs beside djpeg (once per file)
# and one vipsthumbnail over all the files. Reads BUILD_DIR, KV_BENCH_QUICK
# (1: five photos) and KV_BENCH_PHOTOS (a folder of the user's own JPEGs,
# sub-folders included, instead of the generated ones).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_DIR:-$here/../build}"
exe="$build/bin/bench_thumbnail"
if [ ! -x "$exe" ]; then
  echo "bench_thumbnail is not built in $build" >&2
  exit 1
fi
args=(--cache "$build/bench-cache/thumbnail")
if [ "${KV_BENCH_QUICK:-0}" = "1" ]; then args+=(--quick); fi
if [ -n "${KV_BENCH_PHOTOS:-}" ]; then args+=(--photos "$KV_BENCH_PHOTOS"); fi
exec "$exe" "${args[@]}"
