#!/usr/bin/env bash
# Builds Quelmar and runs every test under a virtual X server, in three stages:
#   1. the normal build (build-test) and all its test suites;
#   2. the same suites built with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan);
#   3. a short run of each fuzz target (build-fuzz, clang + libFuzzer) from its seed corpus in
#      tests/fuzz-seeds/<target>/: a fixed number of executions from a fixed seed
#      (QUELMAR_FUZZ_RUNS overrides it), at most QUELMAR_FUZZ_SECONDS seconds each (60 by default).
# The test suites of stages 1 and 2 run on their X server under a real window manager with a task
# bar (scripts/with-wm.sh), so modal windows, window states and full screen behave as on a desktop.
# Every stage runs even when an earlier one failed; the command fails when any stage did.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/deps.sh test || exit 1
jobs=$(nproc)
fuzz_seconds=${QUELMAR_FUZZ_SECONDS:-60}
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24" "$root/scripts/with-wm.sh")
failed=()

stage() { printf '\n=== %s ===\n' "$*"; }

# 1. Normal build.
stage "Build and tests (build-test)"
if cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null \
   && cmake --build build-test -j"$jobs"; then
  (cd build-test && "${xvfb[@]}" ctest --output-on-failure -j"$jobs") || failed+=("tests")
else
  failed+=("build")
fi

# 2. Sanitizer build: any report ends the test that made it, and fails it. Leaks inside
# libraries that are not ours are suppressed in tests/lsan.supp.
stage "AddressSanitizer and UndefinedBehaviorSanitizer build and tests (build-asan)"
if cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELMAR_SANITIZE=ON \
        -DQUELMAR_BENCH=OFF >/dev/null \
   && cmake --build build-asan -j"$jobs"; then
  (
    # intercept_tls_get_addr=0: the sanitizer runtime of GCC 12 (up to GCC 13) takes some dynamic
    # thread-local blocks of today's C library for blocks with an older header and records a
    # bogus range for them; the leak check then crashed reading it ("Tracer caught signal 11")
    # with only the main thread left. Those blocks are ordinary heap blocks that the leak check
    # reaches anyway.
    export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:check_initialization_order=1:intercept_tls_get_addr=0
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
    cd build-asan && "${xvfb[@]}" ctest --output-on-failure -j"$jobs"
  ) || failed+=("sanitizer tests")
else
  failed+=("sanitizer build")
fi

# 3. Fuzz targets, each a fixed number of executions (see fuzz_runs), as many at a time as there
# are cores.
stage "Fuzz targets, at most ${fuzz_seconds} s each (build-fuzz)"
fuzz_targets=(fuzz_bmp fuzz_ico fuzz_gif fuzz_jpeg fuzz_wmf fuzz_textcodec fuzz_pattern)
if cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
        -DQUELMAR_FUZZ=ON -DQUELMAR_TESTS=OFF -DQUELMAR_BENCH=OFF >/dev/null \
   && cmake --build build-fuzz --target fuzz -j"$jobs"; then
  export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  mkdir -p build-fuzz/corpus build-fuzz/artifacts build-fuzz/logs
  # A fixed seed and a fixed number of executions make the run repeatable: from the same seeds
  # it tries the same inputs every time (the time limit only cuts it short on a slow machine).
  declare -A fuzz_runs=([fuzz_bmp]=40000 [fuzz_ico]=500000 [fuzz_gif]=40000 [fuzz_jpeg]=20000
                        [fuzz_wmf]=150000 [fuzz_textcodec]=1000000 [fuzz_pattern]=400000)
  run_target() {
    local t=$1
    mkdir -p "build-fuzz/corpus/$t"
    # New inputs go to build-fuzz/corpus/<target>; the seeds are only read. -malloc_limit_mb sits
    # just above the loader's own ceiling (1 GB per picture): anything larger is a fault.
    build-fuzz/fuzz/"$t" -seed=1 -runs="${QUELMAR_FUZZ_RUNS:-${fuzz_runs[$t]}}" \
      -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=3072 \
      -malloc_limit_mb=1100 -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$t-" \
      "build-fuzz/corpus/$t" "tests/fuzz-seeds/$t" >"build-fuzz/logs/$t.log" 2>&1
  }
  pids=()
  for t in "${fuzz_targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    run_target "$t" &
    pids+=("$t:$!")
  done
  for entry in "${pids[@]}"; do
    t=${entry%%:*}
    if wait "${entry#*:}"; then status=ok; else status=FAILED; failed+=("$t"); fi
    runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "build-fuzz/logs/$t.log" | tail -1)
    printf '%-16s %-7s %s executions\n' "$t" "$status" "${runs:-?}"
    if [ "$status" = FAILED ]; then
      grep -E 'ERROR|SUMMARY|runtime error|fuzz_[a-z]+:|Test unit written' "build-fuzz/logs/$t.log" | head -20
      echo "(full log: build-fuzz/logs/$t.log)"
    fi
  done
else
  failed+=("fuzz build")
fi

if [ ${#failed[@]} -gt 0 ]; then
  printf '\nFAILED: %s\n' "${failed[*]}"
  exit 1
fi
printf '\nAll tests passed.\n'
