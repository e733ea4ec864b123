#!/usr/bin/env bash
# Installs what the build lacks, then builds and runs every test twice: a
# normal build, then an AddressSanitizer + UndefinedBehaviorSanitizer build
# with leak detection; then the render tests, which run the stand-in's
# threads, under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prerequisites.sh
install_prerequisites test
jobs=${OSMIRA_JOBS:-$(nproc)}

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" --parallel "$jobs"
  ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --timeout 600
}

echo "== style =="
# Every C and C++ file of the tree follows .clang-format.
git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 clang-format --dry-run -Werror

echo "== normal build =="
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSMIRA_BUILD_BENCH=ON

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DOSMIRA_SANITIZE=ON -DOSMIRA_BUILD_BENCH=OFF

echo "== ThreadSanitizer build (render tests) =="
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSMIRA_TSAN=ON \
  -DOSMIRA_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan --parallel "$jobs" --target host_tests
ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" --timeout 600 \
  -R 'Render|PixelFilters'
