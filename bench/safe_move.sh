#!/usr/bin/env bash
# Moving generated 12-megapixel JPEGs into an AES safe through the add-to-safe
# loop against openssl enc -aes-256-ecb on the same files. Reads BUILD_DIR and
# KV_BENCH_QUICK (1: 10 files and 3 rounds instead of 50 and 5).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_DIR:-$here/../build}"
exe="$build/bin/bench_safe_move"
if [ ! -x "$exe" ]; then
  echo "bench_safe_move is not built in $build" >&2
  exit 1
fi
args=(--cache "$build/bench-cache/safe_move")
if [ "${KV_BENCH_QUICK:-0}" = "1" ]; then args+=(--quick); fi
"$exe" "${args[@]}"
