#!/usr/bin/env bash
# The test command: installs what it needs, builds everything twice (a plain
# build with warnings as errors, and an AddressSanitizer + UBSan build) and
# runs every test in both. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
orthova_ensure_packages
jobs=$(nproc 2>/dev/null || echo 2)
gen=$(orthova_generator)

# shellcheck disable=SC2086
cmake -S . -B build $gen -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORTHOVA_WERROR=ON
cmake --build build -j "$jobs"

# Its disks but the American one are made by the plain build's tools.
# shellcheck disable=SC2086
cmake -S . -B build-asan $gen -DCMAKE_BUILD_TYPE=Debug -DORTHOVA_WERROR=ON -DORTHOVA_SANITIZE=ON \
  -DORTHOVA_DISK_TOOLS="$PWD/build/tools"
cmake --build build-asan -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
echo "== tests (sanitizer build)"
ctest --test-dir build-asan --output-on-failure -j "$jobs" || status=1
echo "== tests (plain build)"
ctest --test-dir build --output-on-failure -j "$jobs" || status=1
exit $status
