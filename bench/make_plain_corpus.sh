#!/usr/bin/env bash
# Writes a non-repeating benchmark text to $1: the text files of the
# fortunes package (/usr/share/games/fortunes, in name order), the King
# James Bible (bible-kjv-text, printed whole by the bible program of
# bible-kjv) and the Jargon File (jargon-text), joined once each, ASCII
# only: bytes from 0x80 up, zero bytes, 0x12 and 0x1A removed (the last two
# are formatting-code and end-of-file bytes to the checker).
set -euo pipefail
out=$1
fortunes=/usr/share/games/fortunes
jargon=/usr/share/doc/jargon-text/jargon.txt.gz
[ -d "$fortunes" ] || { echo "make_plain_corpus.sh: $fortunes is missing (apt-get install fortunes)" >&2; exit 1; }
[ -f "$jargon" ] || { echo "make_plain_corpus.sh: $jargon is missing (apt-get install jargon-text)" >&2; exit 1; }
command -v bible >/dev/null || { echo "make_plain_corpus.sh: bible is missing (apt-get install bible-kjv bible-kjv-text)" >&2; exit 1; }
{
  # The text files are the ones without an extension; .dat are indexes, .u8 links.
  find "$fortunes" -maxdepth 1 -type f ! -name '*.*' | LC_ALL=C sort | xargs cat
  bible "Gen1:1-Rev22:21"
  zcat "$jargon"
} | LC_ALL=C tr -d '\000\022\032\200-\377' > "$out"
echo "make_plain_corpus.sh: $out: $(wc -c < "$out") bytes, $(wc -w < "$out") words" >&2
