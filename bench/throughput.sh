#!/usr/bin/env bash
# Throughput and peak memory of orthova-list against aspell list and
# hunspell -l on the same large English text (bench/make_corpus.sh), in one
# run: each checker reads the whole text from standard input, three times;
# the best time and the largest peak RSS are kept.
#
# usage: bench/throughput.sh [BUILD_DIR] [DISK_DIR]
#   BUILD_DIR  a build with orthova-list (default: build)
#   DISK_DIR   the program disk to check with (default: BUILD_DIR/disk)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
disk=${2:-$build/program-disk}
list=$build/tools/orthova-list
for tool in "$list" /usr/bin/time aspell hunspell; do
  command -v "$tool" >/dev/null || { echo "throughput.sh: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/make_corpus.sh" "$work/text" 2>/dev/null
words=$(wc -w < "$work/text")
# A copy of the disk, so that the user dictionary the engine makes at its
# first start lands there.
mkdir "$work/disk"
cp "$disk"/FASTDICT.* "$disk"/MAINDICT.* "$disk"/HUFFTREE.BIN "$work/disk/"

# run NAME COMMAND...: prints "NAME seconds peak_kb misses"
run() {
  local name=$1 best="" peak=0 t m
  shift
  for _ in 1 2 3; do
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" < "$work/text" > "$work/out"
    read -r t m < "$work/time"
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
    [ "$m" -gt "$peak" ] && peak=$m
  done
  echo "$name $best $peak $(wc -l < "$work/out")"
}

{
  run orthova-list "$list" -d "$work/disk"
  run aspell aspell list --lang=en
  run hunspell hunspell -l -d en_US
} > "$work/results"

echo "text: $(wc -c < "$work/text") bytes, $words words (wc -w)"
printf '%-14s %9s %12s %10s %9s\n' checker seconds words/s "peak KB" listed
while read -r name t m n; do
  printf '%-14s %9s %12.0f %10s %9s\n' "$name" "$t" "$(awk "BEGIN{print $words/$t}")" "$m" "$n"
done < "$work/results"
o=$(awk '$1=="orthova-list"{print $2}' "$work/results")
a=$(awk '$1=="aspell"{print $2}' "$work/results")
h=$(awk '$1=="hunspell"{print $2}' "$work/results")
awk -v o="$o" -v a="$a" -v h="$h" 'BEGIN{
  printf "throughput of orthova-list: %.3f x aspell, %.3f x hunspell\n", a/o, h/o }'
