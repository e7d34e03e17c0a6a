#!/usr/bin/env bash
# Encrypting and decrypting a large file with the AES safe method, against
# openssl on the same file. 200 MB, or 50 MB with KV_BENCH_QUICK=1.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_DIR:-$here/../build}"
size=200
if [ "${KV_BENCH_QUICK:-0}" = "1" ]; then size=50; fi
exec "$build/bin/bench_aes" "$size"
