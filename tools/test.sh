#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test in two builds, and prints how long
# each stage took:
#   plain      build/: everything, benchmarks included; every test, the Debian package built and
#              checked by the package.* tests (tests/package).
#   sanitized  build-asan/: clang with AddressSanitizer and UndefinedBehaviorSanitizer (-O1, line
#              tables only) and libFuzzer's coverage, only the test programs and the fuzz targets;
#              every test but package.* (they check the plain build's installed files) with leaks
#              checked, and each fuzz target of tests/fuzz for ORUK_FUZZ_SECONDS (20) seconds.
# `tools/test.sh plain` or `tools/test.sh sanitized` runs one of them.
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}
case $what in all | plain | sanitized) ;; *)
  echo "usage: tools/test.sh [plain|sanitized]" >&2
  exit 2
  ;;
esac
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

timings=()
report() {
  [ ${#timings[@]} -eq 0 ] && return
  echo "stage times:"
  printf '%s\n' "${timings[@]}"
}
trap report EXIT
stage() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  timings+=("$(printf '  %-18s %5d s' "$name" $((SECONDS - start)))")
}

stage deps bash tools/install-deps.sh

if [ "$what" != sanitized ]; then
  stage plain-build bash tools/build.sh
  stage plain-benchmarks bash tools/build.sh --target benchmarks
  stage plain-tests ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$jobs"
fi

if [ "$what" != plain ]; then
  # Any report ends the program with an error, so the test that provoked it fails. The build runs
  # sanitized programs too (the generators of the installed data, the test discovery): they stop
  # on any memory or undefined-behaviour report; leaks are checked where the tests run.
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  export LSAN_OPTIONS="suppressions=$PWD/tools/lsan-suppressions.txt:print_suppressions=0"
  asan_options="halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=1"
  export ASAN_OPTIONS="$asan_options:detect_leaks=0"
  # clang, as the fuzz targets need it; one build serves the suite and the fuzz targets.
  CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
    -DORUK_SANITIZE=ON -DORUK_FUZZ=ON >/dev/null
  stage sanitized-build cmake --build build-asan -j "$jobs" --target test_programs fuzzers
  export ASAN_OPTIONS="$asan_options:detect_leaks=1"
  stage sanitized-tests ctest --test-dir build-asan --output-on-failure -j "$jobs" -E '^(package|fuzz)\.'
  stage fuzz-runs ctest --test-dir build-asan --output-on-failure -j "$jobs" -R '^fuzz\.'
fi
