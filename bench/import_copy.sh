#!/usr/bin/env bash
# The importer's copy run against cp --preserve=timestamps plus sync on the
# same generated 12-megapixel JPEGs. Reads BUILD_DIR and KV_BENCH_QUICK
# (1: 40 files instead of 200).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_DIR:-$here/../build}"
exe="$build/bin/bench_import_copy"
if [ ! -x "$exe" ]; then
  echo "bench_import_copy is not built in $build" >&2
  exit 1
fi
args=(--cache "$build/bench-cache/import_copy")
if [ "${KV_BENCH_QUICK:-0}" = "1" ]; then args+=(--quick); fi
"$exe" "${args[@]}"
