#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: first a normal build,
# then one with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
jobs="$(nproc)"

# Each step says how long it took, so a slow machine shows where its time goes.
step() {
  local name="$1"; shift
  local start=$SECONDS
  "$@"
  echo "test.sh: $name took $((SECONDS - start)) s on $jobs cores"
}

run_suite() {
  local dir="$1"; shift
  step "configure $dir" cmake -S . -B "$dir" -G Ninja "$@"
  step "build $dir" cmake --build "$dir" -j "$jobs"
  step "tests $dir" ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 900
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_WERROR=ON
step "style checks" bash scripts/check-style.sh build
if [ "${KV_SKIP_SANITIZERS:-0}" != "1" ]; then
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON -DKV_BUILD_BENCH=OFF
fi
