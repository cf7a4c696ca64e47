#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: in a plain build and in one
# with AddressSanitizer and UndefinedBehaviorSanitizer (leak checking on).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== plain build =="
# The benchmark programs are built too (not run), so that none stops compiling unnoticed.
scripts/build.sh build -DFW_BUILD_BENCH=ON
status=0
(cd build && ctest --output-on-failure --timeout 300 -j "$jobs" | tee ../build/ctest.log) || status=1

echo "== sanitizer build =="
scripts/build.sh build-asan -DFW_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest --output-on-failure --timeout 300 -j "$jobs" | tee ../build-asan/ctest.log) || status=1

echo
echo "plain build:     $(grep -E 'tests passed|tests failed' build/ctest.log | tail -1)"
echo "sanitizer build: $(grep -E 'tests passed|tests failed' build-asan/ctest.log | tail -1)"
exit $status
