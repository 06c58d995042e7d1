#!/usr/bin/env bash
# Start-up with a 100 MB USERDICT.TXT: the time orthova-list takes to load
# the user dictionary and check one word, best of three, and how many read
# calls it makes (strace -c). Two files: one of words throughout (the load
# stops once the dictionary holds its 500 words) and one of ten words and
# then 100 MB of blanks (every byte is read, one at a time by the engine).
#
# usage: bench/userdict_load.sh [BUILD_DIR] [DISK_DIR]
#   BUILD_DIR  a build with orthova-list (default: build)
#   DISK_DIR   the program disk to copy the dictionaries from (default:
#              BUILD_DIR/program-disk)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
disk=${2:-$build/program-disk}
list=$build/tools/orthova-list
for tool in "$list" /usr/bin/time strace python3; do
  command -v "$tool" >/dev/null || { echo "userdict_load.sh: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$disk"/FASTDICT.* "$disk"/MAINDICT.* "$disk"/HUFFTREE.BIN "$work/"
python3 - "$work" <<'PY'
import random, sys
random.seed(1)
size = 100 * 1024 * 1024
with open(sys.argv[1] + "/words", "wb") as f:
    n = 0
    while n < size:
        w = "".join(random.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(random.randint(4, 10)))
        f.write(("  " + w).encode())
        n += len(w) + 2
    f.write(b"  \x1a")
with open(sys.argv[1] + "/blanks", "wb") as f:
    f.write(b"  zorbex  " * 10 + b" " * size + b"\x1a")
PY

for kind in words blanks; do
  cp "$work/$kind" "$work/USERDICT.TXT"
  best=""
  for _ in 1 2 3; do
    /usr/bin/time -f "%e" -o "$work/time" "$list" -d "$work" <<< "zorbex" > /dev/null
    t=$(cat "$work/time")
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
  done
  reads=$(strace -f -c -e trace=read,pread64 "$list" -d "$work" <<< "zorbex" 2>&1 >/dev/null |
          awk '$NF ~ /^(read|pread64)$/ {n += $4} END {print n + 0}')
  echo "$kind: ${best} s, $reads read calls"
done
