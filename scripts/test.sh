#!/usr/bin/env bash
# Sets up the machine, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang, so the fuzz targets build too) and runs
# every test, the short fuzz runs included.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKESTEL_SANITIZE=ON -DKESTEL_FUZZ=ON
cmake --build build-test -j "$(nproc)"
# ThreadSanitizer excludes the other sanitizers: a second, small build of
# only the test that plays while the user-interface thread edits, run before
# the main suite so that its summary stays last.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKESTEL_TSAN=ON -DKESTEL_BENCH=OFF
cmake --build build-tsan --target test_midi_playback_edit -j "$(nproc)"
TSAN_OPTIONS=halt_on_error=1 KESTEL_BINARY_DIR="$PWD/build-tsan" build-tsan/tests/test_midi_playback_edit
cd build-test
ctest --output-on-failure -j "$(nproc)"
