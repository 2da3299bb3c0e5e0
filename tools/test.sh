#!/usr/bin/env bash
# Installs what is missing, builds everything (benchmarks included) and runs every test; the
# Debian package is built and checked by the package.* tests (tests/package). Then the same suite
# again built with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan, leaks checked), and
# each fuzz target of tests/fuzz for a short fixed time (build-fuzz, clang).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
bash tools/build.sh --target benchmarks
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"

# Any report ends the program with an error, so the test that provoked it fails. The build runs
# sanitized programs too (the generators of the installed data, the test discovery): they stop on
# any memory or undefined-behaviour report, and leaks are checked where the tests run.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan-suppressions.txt:print_suppressions=0"
asan_options="halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=1"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORUK_SANITIZE=ON >/dev/null
ASAN_OPTIONS="$asan_options:detect_leaks=0" cmake --build build-asan
# The package tests check the installed files of the plain build; they run there only.
ASAN_OPTIONS="$asan_options:detect_leaks=1" \
  ctest --test-dir build-asan --output-on-failure -j "$(nproc)" -E '^package\.'

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORUK_FUZZ=ON >/dev/null
cmake --build build-fuzz --target fuzzers
ctest --test-dir build-fuzz --output-on-failure -j "$(nproc)" -R '^fuzz\.'
