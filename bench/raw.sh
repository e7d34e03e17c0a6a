#!/usr/bin/env bash
# A camera raw's thumbnail and facts through the raw decoding helper beside the
# same work in-process, and their ratio (raw_helper_vs_in_process, in the quick
# run too). Reads BUILD_DIR, KV_BENCH_QUICK (1: three raws) and
# KV_BENCH_PHOTOS (a folder of the user's own raws instead of generated DNGs).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_DIR:-$here/../build}"
exe="$build/bin/bench_raw"
if [ ! -x "$exe" ]; then
  echo "bench_raw is not built in $build" >&2
  exit 1
fi
args=(--cache "$build/bench-cache/raw")
if [ "${KV_BENCH_QUICK:-0}" = "1" ]; then args+=(--quick); fi
if [ -n "${KV_BENCH_PHOTOS:-}" ]; then args+=(--photos "$KV_BENCH_PHOTOS"); fi
exec "$exe" "${args[@]}"
