#!/usr/bin/env bash
# The run command: builds the checker, its companion tools (orthova-list,
# orthova-mkdict) and every variant's program disk, and starts the checker
# in this terminal on the demo disks. The program disk is your per-user copy
# of the built one; the data disk is a fresh copy of the demo document in
# build/demo-data, so the demo can be run again from the start. Arguments go
# to the checker (scripts/run.sh --variant british).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
orthova_ensure_packages
gen=$(orthova_generator)
if [ ! -f build/CMakeCache.txt ]; then
  # shellcheck disable=SC2086
  cmake -S . -B build $gen -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target orthova orthova-list orthova-mkdict orthova_disks orthova_demo >/dev/null
rm -rf build/demo-data
cp -r build/demo-disk build/demo-data
if [ ! -t 0 ] || [ ! -t 1 ]; then
  echo "orthova: the checker needs a terminal (80 by 25 or larger)" >&2
  exit 1
fi
ORTHOVA_DRIVE_B="$PWD/build/demo-data" exec build/src/shell/orthova "$@"
