#!/usr/bin/env bash
# Throughput, start-up and peak memory of orthova-list (the dictionaries
# held in memory, and the engine's own lookups with --engine-lookups)
# against aspell list and hunspell -l on the same large English text, in
# one run: each checker reads the whole text from standard input, three
# times; the best time and the largest peak RSS are kept. Start-up is the
# mean wall time of 20 runs over an empty input. The two orthova-list
# paths' --offsets output is compared byte for byte.
#
# usage: bench/throughput.sh [BUILD_DIR] [DISK_DIR] [TEXT]
#   BUILD_DIR  a build with orthova-list (default: build)
#   DISK_DIR   the program disk to check with (default: BUILD_DIR/program-disk)
#   TEXT       the text (default: bench/make_corpus.sh's, the fortunes text
#              repeated; bench/make_plain_corpus.sh makes one that does not repeat)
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
if [ -n "${3:-}" ]; then
  cp "$3" "$work/text"
else
  "$here/make_corpus.sh" "$work/text" 2>/dev/null
fi
words=$(wc -w < "$work/text")
# A copy of the disk, so that the user dictionary the engine makes at its
# first start lands there.
mkdir "$work/disk"
cp "$disk"/FASTDICT.* "$disk"/MAINDICT.* "$disk"/HUFFTREE.BIN "$work/disk/"
: > "$work/empty"

# run NAME COMMAND...: prints "NAME seconds peak_kb misses startup_ms"
run() {
  local name=$1 best="" peak=0 t m start
  shift
  for _ in 1 2 3; do
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" < "$work/text" > "$work/out"
    read -r t m < "$work/time"
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
    [ "$m" -gt "$peak" ] && peak=$m
  done
  start=$(python3 - "$work/empty" "$@" <<'PY'
import subprocess, sys, time
empty, cmd = sys.argv[1], sys.argv[2:]
times = []
for _ in range(20):
    with open(empty, "rb") as f:
        t0 = time.perf_counter()
        subprocess.run(cmd, stdin=f, stdout=subprocess.DEVNULL, check=False)
        times.append(time.perf_counter() - t0)
print(f"{1000 * sum(times) / len(times):.1f}")
PY
)
  echo "$name $best $peak $(wc -l < "$work/out") $start"
}

{
  run orthova-list "$list" -d "$work/disk"
  run orthova-list--engine-lookups "$list" -d "$work/disk" --engine-lookups
  run aspell aspell list --lang=en
  run hunspell hunspell -l -d en_US
} > "$work/results"
"$list" -d "$work/disk" --offsets < "$work/text" > "$work/held"
"$list" -d "$work/disk" --offsets --engine-lookups < "$work/text" > "$work/engine"

echo "text: $(wc -c < "$work/text") bytes, $words words (wc -w)"
printf '%-30s %9s %12s %10s %9s %11s\n' checker seconds words/s "peak KB" listed "start ms"
while read -r name t m n s; do
  printf '%-30s %9s %12.0f %10s %9s %11s\n' "${name//--/ --}" "$t" "$(awk "BEGIN{print $words/$t}")" "$m" "$n" "$s"
done < "$work/results"
o=$(awk '$1=="orthova-list"{print $2}' "$work/results")
e=$(awk '$1=="orthova-list--engine-lookups"{print $2}' "$work/results")
a=$(awk '$1=="aspell"{print $2}' "$work/results")
h=$(awk '$1=="hunspell"{print $2}' "$work/results")
awk -v o="$o" -v e="$e" -v a="$a" -v h="$h" 'BEGIN{
  printf "throughput of orthova-list: %.3f x aspell, %.3f x hunspell (engine lookups: %.3f x aspell)\n", a/o, h/o, a/e }'
if cmp -s "$work/held" "$work/engine"; then
  echo "--offsets output of the two orthova-list paths: identical ($(wc -l < "$work/held") lines, md5 $(md5sum < "$work/held" | cut -c1-32))"
else
  echo "--offsets output of the two orthova-list paths: DIFFERENT"
  exit 1
fi
