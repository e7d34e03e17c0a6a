#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: first a normal build,
# then one with AddressSanitizer and UndefinedBehaviorSanitizer, and the style
# checks (clang-format, clang-tidy) beside them.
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

configure_and_build() {
  local dir="$1"; shift
  step "configure $dir" cmake -S . -B "$dir" -G Ninja "$@"
  step "build $dir" cmake --build "$dir" -j "$jobs"
}

run_tests() {
  step "tests $1" ctest --test-dir "$1" --output-on-failure -j "$jobs" --timeout 900
}

# Both builds compile each target's sources eight at a time through generated
# unity files, which parse the shared headers once for all eight; a developer's
# own build (configured without this) stays one object per source, so a change
# recompiles one file.
unity=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=8)

# Line tables are all that a failure report needs (file and line in every
# frame); full debug information would cost a quarter of the compile time.
configure_and_build build "${unity[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_WERROR=ON \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"

# The style checks need only the normal build's compile commands and generated
# headers. They run at low priority beside the tests, whose waits on timers,
# child processes and the X server leave processors idle.
style_log="build/check-style.out"
( step "style checks" nice -n 10 bash scripts/check-style.sh build ) >"$style_log" 2>&1 &
style_pid=$!
finish_style() {
  local status=0
  wait "$style_pid" || status=$?
  cat "$style_log"
  return "$status"
}
trap 'kill "$style_pid" 2>/dev/null || true' EXIT

run_tests build
if [ "${KV_SKIP_SANITIZERS:-0}" != "1" ]; then
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
  configure_and_build build-asan "${unity[@]}" -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON -DKV_BUILD_BENCH=OFF \
    -DCMAKE_C_FLAGS_DEBUG="-g1" -DCMAKE_CXX_FLAGS_DEBUG="-g1"
  run_tests build-asan
fi
finish_style
trap - EXIT
