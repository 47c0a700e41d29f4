#!/usr/bin/env bash
# Sets up the machine, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang, so the fuzz targets build too) and runs
# every test, the short fuzz runs included. Both sanitizer builds are unity
# builds (KESTEL_UNITY): a clean build compiles far less.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The folders are layers: a folder that includes a later one fails the run.
python3 scripts/check_layers.py
# glibc's malloc asks for transparent huge pages (where the kernel gives
# them only on request): the compiler, the linker and the tools the tests
# run (ffmpeg, sox) then fault their heap in 2 MiB at a time instead of
# 4 KiB. A virtual machine can make each fault cost some 10 µs, which
# took a large compile a sixth of its time. The sanitized programs keep
# their runtime's own allocator, untouched by this.
export GLIBC_TUNABLES="${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Line tables are all a sanitizer report needs (file and line of every
# frame); full debug information made every compile a third slower and the
# objects the linker reads larger.
debug_flags="-gline-tables-only"
# Ninja already runs a link on every core; lld's own threads beside it
# only spin: the 50 links of the ASan build, two at a time, took 30 % less
# CPU with one thread each and as long. (CMakeLists.txt links with lld
# where it is installed; the option is lld's, so it names lld here too, for
# CMake's own test links.)
link_flags=""
if command -v ld.lld >/dev/null; then
  link_flags="-fuse-ld=lld -Wl,--threads=1"
fi
# Ninja keeps both cores busy where make waits for each library in turn; a
# build folder made before keeps the generator it was made with.
configure() {
  local folder=$1
  shift
  local generator=(-G Ninja)
  if [ -f "$folder/CMakeCache.txt" ]; then
    generator=()
  fi
  # All the test files of a binary compile as one merged file: from
  # scratch that costs a fifth to a quarter less than batches of eight
  # (the tests of windows/: 98-100 CPU-s instead of 119-125, in at most
  # 2 GB of memory), since the headers they share are compiled once per
  # binary instead of once per batch. The libraries' batches hold 32
  # sources, not 16: their headers are then parsed half as often (a
  # compile takes up to 0.7 GB instead of 0.5).
  cmake -S . -B "$folder" "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug -DKESTEL_FILE_BATCH=0 -DKESTEL_UNITY_BATCH=32 \
    -DKESTEL_SOUND_OPTIMIZATION=-O1 \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    "-DCMAKE_C_FLAGS_DEBUG=$debug_flags" "-DCMAKE_CXX_FLAGS_DEBUG=$debug_flags" \
    "-DCMAKE_EXE_LINKER_FLAGS=$link_flags" "-DCMAKE_SHARED_LINKER_FLAGS=$link_flags" "$@"
}
# ThreadSanitizer excludes the other sanitizers: a second build for the
# tests that start threads (the label "threaded", see tests/CMakeLists.txt),
# every one of them run under it after the main suite (the label is
# matched whole: the other labels are test files' names). Its only
# suppressions (tests/tsan.supp) are calls made by libraries built without
# it, never the program's own code.
# The main suite leaves a core idle for minutes in all: the JACK tests run
# alone and many tests wait on sound played in real time. So the second
# build does not wait its turn: it is configured beside the first configure
# and built at the lowest priority a normal job has (nice 19) from then on,
# taking only what the first build and the main suite leave, before the
# compile-alone check below (idle priority) takes the rest. A waking test
# thread, the JACK server's included, still takes its core at once. It
# stays in this script's session: the kernel shares the processor between
# sessions first, so in a session of its own it would take half of it
# whatever its priority.
tsan_log=$(mktemp)
export -f configure
export debug_flags link_flags
nice -n 19 bash -c 'configure build-tsan -DKESTEL_TSAN=ON -DKESTEL_BENCH=OFF -DKESTEL_UNITY=ON &&
  cmake --build build-tsan --target kestel_threaded_tests -j "$(nproc)"' >"$tsan_log" 2>&1 &
tsan_build_pid=$!
export -n -f configure
export -n debug_flags link_flags
compile_alone_pid=""
compile_alone_log=$(mktemp)
# A process and everything it started, children first: a failed run stops
# the second build's compiles too.
stop_tree() {
  local child
  for child in $(pgrep -P "$1"); do
    stop_tree "$child"
  done
  kill "$1" 2>/dev/null || true
}
trap 'stop_tree "$tsan_build_pid"; [ -z "$compile_alone_pid" ] || kill "$compile_alone_pid" 2>/dev/null || true; rm -f "$tsan_log" "$compile_alone_log"' EXIT
configure build-test -DKESTEL_SANITIZE=ON -DKESTEL_FUZZ=ON -DKESTEL_UNITY=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
# A unity batch hides a missing include behind an earlier file of its
# batch, which a build of the files one by one (scripts/run.sh) then stops
# on: each file the batches merge, and every header, is compiled alone
# (the compiler's syntax pass only). It needs nothing built, so it runs
# beside the builds and the tests, at the scheduler's idle priority: it
# takes only the time a core would otherwise wait (the link steps, the
# tests that play in real time or run alone), never a test's. Its verdict
# comes after the tests.
chrt --idle 0 nice -n 19 python3 scripts/check_compile_alone.py build-test "$(nproc)" >"$compile_alone_log" 2>&1 &
compile_alone_pid=$!
cmake --build build-test -j "$(nproc)"
tests_status=0
# Without the time summary per label: a label per file that shares a
# process (cmake/KestelLibrary.cmake) would add hundreds of lines.
(cd build-test && ctest --output-on-failure --no-label-summary --timeout 900 -j "$(nproc)") || tests_status=$?
# What is left of the second build now has the cores to itself.
tsan_build_status=0
wait "$tsan_build_pid" || tsan_build_status=$?
cat "$tsan_log"
threaded_status=1
if [ "$tsan_build_status" -eq 0 ]; then
  threaded_status=0
  (cd build-tsan && TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/../tests/tsan.supp" \
    ctest -L '^threaded$' --output-on-failure --timeout 900 -j "$(nproc)") || threaded_status=$?
fi
# The tests are over: what is left of the check takes its share again, or
# a machine busy with other work would hold it back without end.
{ chrt --other -a -p 0 "$compile_alone_pid" && renice -n 0 -p "$compile_alone_pid"; } >/dev/null 2>&1 || true
compile_alone_status=0
wait "$compile_alone_pid" || compile_alone_status=$?
cat "$compile_alone_log"
[ "$tests_status" -eq 0 ] || echo "The ASan+UBSan suite failed (its summary above)." >&2
[ "$threaded_status" -eq 0 ] || echo "The ThreadSanitizer build or suite failed (above)." >&2
[ "$tests_status" -eq 0 ] && [ "$threaded_status" -eq 0 ] && [ "$compile_alone_status" -eq 0 ]
