#!/usr/bin/env bash
# The importer's whole way from card to target (scan, grouping into series,
# names from the patterns, copy) against cp --preserve=timestamps plus sync
# of the same files. Reads BUILD_DIR, KV_BENCH_QUICK (1: a 200-picture card
# instead of 1,000) and KV_BENCH_PHOTOS (a folder of the user's own pictures
# as the card; it is only read).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_DIR:-$here/../build}"
exe="$build/bin/bench_import_named"
if [ ! -x "$exe" ]; then
  echo "bench_import_named is not built in $build" >&2
  exit 1
fi
args=(--cache "$build/bench-cache/import_named")
if [ "${KV_BENCH_QUICK:-0}" = "1" ]; then args+=(--quick); fi
if [ -n "${KV_BENCH_PHOTOS:-}" ]; then args+=(--photos "$KV_BENCH_PHOTOS"); fi
"$exe" "${args[@]}"
