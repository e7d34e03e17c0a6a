#!/usr/bin/env bash
# Builds the core and widget test programs with ThreadSanitizer in build-tsan
# and runs them, to find data races between the background workers and the
# threads they hand results to. Slow (a race-checked run takes several times
# as long), so it is run by hand before a change to threads is merged, not in
# CI.
# Usage: bash scripts/tsan.sh [test program ...]
#   With no names it builds and runs every core and widget test program.
#   JOBS sets the build's parallel jobs (default: every core); put the whole
#   run on chosen cores with taskset, e.g. taskset -c 2,3 bash scripts/tsan.sh.
#   GTEST_FILTER narrows the tests as usual.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-tsan
programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then
  programs=(test_platform test_shared test_shared_widgets test_safes test_safes_widgets test_database
            test_browser test_browser_widgets test_importer test_importer_widgets test_agent)
fi

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# Warnings stay warnings here: the compiler warns about fences it cannot
# check under the race detector, which says nothing about our code.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_BUILD_BENCH=OFF -DKV_WERROR=OFF \
  -DCMAKE_C_FLAGS="-fsanitize=thread" -DCMAKE_CXX_FLAGS="-fsanitize=thread" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
  "${launcher[@]}" >/dev/null
# The process tests of the importer and the agent start the real programs.
ninja -C "$dir" -j "${JOBS:-$(nproc)}" "${programs[@]}" Gathermere Spindrel

# The race detector needs the fixed memory layout that address randomisation
# of newer kernels breaks; setarch -R turns it off for the run.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  norandom=(setarch "$(uname -m)" -R)
fi
# Some tests fork a child that starts threads of its own; the detector would
# end such a child ("starting new threads after multi-threaded fork"), though
# a forked child shares no memory with its parent to race on.
export TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 history_size=4 die_after_fork=0 suppressions=$PWD/scripts/tsan.supp ${TSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen
# The raw decoding helper runs under an address-space limit that the race
# detector's own reservations exceed, so a race-checked helper cannot start:
# the tests that run it are left out unless GTEST_FILTER says otherwise.
export GTEST_FILTER="${GTEST_FILTER:--RawDecoder.*:*Raw*Thumbnail*:*dng*:*Dng*:PolyDib.TooSmallPreviewIsReplacedByTheResizedImage}"
logs="$dir/tsan-logs"
mkdir -p "$logs"
status=0
# Once a test has started a child process through Qt, the detector misses
# the starting thread's locks for the rest of the process and reports races
# that are none (the same tests run alone report nothing). Each test suite
# therefore runs in a process of its own, as CTest runs them, unless
# GTEST_FILTER picks the tests itself.
run_program() {
  local program="$1" log="$2"
  if [ "${GTEST_FILTER:0:1}" != "-" ]; then
    "${norandom[@]}" "$dir/bin/$program" >"$log" 2>&1
    return
  fi
  local suites failed=0
  suites=$("$dir/bin/$program" --gtest_list_tests | sed -n 's/^\([^ #][^ ]*\)\.\( .*\)\{0,1\}$/\1/p')
  : >"$log"
  for suite in $suites; do
    "${norandom[@]}" "$dir/bin/$program" --gtest_filter="$suite.*$GTEST_FILTER" >>"$log" 2>&1 || failed=1
  done
  return $failed
}

for program in "${programs[@]}"; do
  log="$logs/$program.log"
  result=passed
  if ! run_program "$program" "$log"; then
    result="FAILED"
    status=1
  fi
  races=$(grep -c "WARNING: ThreadSanitizer" "$log" || true)
  if [ "$races" -gt 0 ]; then
    status=1
  fi
  echo "tsan: $program: tests $result, $races reports (log: $log)"
done
exit $status
