#!/usr/bin/env bash
# Writes the benchmark text to $1: the text files of the fortunes package
# (/usr/share/games/fortunes, package fortunes) joined in name order and
# repeated until the text holds at least ${2:-900000} words (wc -w).
set -euo pipefail
out=$1
want=${2:-900000}
src=/usr/share/games/fortunes
[ -d "$src" ] || { echo "make_corpus.sh: $src is missing (apt-get install fortunes)" >&2; exit 1; }
once=$(mktemp)
trap 'rm -f "$once"' EXIT
# The text files are the ones without an extension; .dat are indexes, .u8 links.
find "$src" -maxdepth 1 -type f ! -name '*.*' | LC_ALL=C sort | xargs cat > "$once"
n=$(wc -w < "$once")
: > "$out"
total=0
while [ "$total" -lt "$want" ]; do
  cat "$once" >> "$out"
  total=$((total + n))
done
echo "make_corpus.sh: $out: $(wc -c < "$out") bytes, $total words" >&2
