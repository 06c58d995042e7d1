#!/usr/bin/env bash
# orthova-list as an editor's checker, beside aspell and hunspell in one
# run: start-up to the banner line (-a), time per correct and per misspelled
# word over a pipe kept open (bench/pipe_round_trip.cpp: 20,000 correct
# words, 500 misspelled ones, each answered with its suggestions), and Emacs's
# flyspell-buffer on a 100 KB buffer of the benchmark text (which goes
# through each checker's list mode).
#
# usage: bench/editor_pipe.sh [BUILD_DIR] [ROUND_TRIP]
#   BUILD_DIR   a build with orthova-list and the program disk (default: build)
#   ROUND_TRIP  the pipe_round_trip program (default: BUILD_DIR/bench/pipe_round_trip)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
list=$build/tools/orthova-list
rtt=${2:-$build/bench/pipe_round_trip}
for tool in "$list" "$rtt" aspell hunspell emacs; do
  command -v "$tool" >/dev/null || { echo "editor_pipe.sh: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/disk"
cp "$build"/program-disk/FASTDICT.* "$build"/program-disk/MAINDICT.* "$build"/program-disk/HUFFTREE.BIN "$work/disk/"
export ORTHOVA_DRIVE_A=$work/disk

# The words: the benchmark text's distinct words, split by what all three
# checkers accept (correct) and what all three flag (misspelled), so that
# each checker answers the same requests.
"$here/make_corpus.sh" "$work/text" 1 2>/dev/null
tr -cs "A-Za-z'" '\n' < "$work/text" | grep -E '^[A-Za-z]{2,}$' | sort -u > "$work/all"
"$list" -l < "$work/all" | sort -u > "$work/o"
aspell list < "$work/all" | sort -u > "$work/a"
hunspell -d en_US -l < "$work/all" | sort -u > "$work/h"
sort -u "$work/o" "$work/a" "$work/h" > "$work/any"
comm -23 "$work/all" "$work/any" | shuf -n 2000 --random-source=<(yes) > "$work/correct"
comm -12 "$work/o" "$work/a" | comm -12 - "$work/h" | shuf -n 2000 --random-source=<(yes) > "$work/misspelled"
head -c 102400 "$work/text" > "$work/100k"
echo "words: $(wc -l < "$work/correct") correct, $(wc -l < "$work/misspelled") misspelled; buffer $(wc -c < "$work/100k") bytes"

checker() {
  case $1 in
    orthova-list) echo "$list" ;;
    aspell) echo aspell ;;
    hunspell) echo hunspell ;;
  esac
}
printf '%-14s %12s %12s %14s %16s %14s\n' checker banner_ms median_ms correct_us misspelled_us flyspell_s
for name in orthova-list aspell hunspell; do
  prog=$(checker $name)
  args=(-a)
  dict=""
  [ $name = hunspell ] && args=(-a -d en_US) && dict=en_US
  read -r _ b_least b_median < <("$rtt" "$work/correct" 50 1 -- "$prog" "${args[@]}" | head -1)
  read -r _ c_us < <("$rtt" "$work/correct" 1 20000 -- "$prog" "${args[@]}" | tail -1)
  read -r _ m_us < <("$rtt" "$work/misspelled" 1 500 -- "$prog" "${args[@]}" | tail -1)
  read -r _ f_s f_n < <(HOME=$work emacs --batch -Q -l "$here/flyspell_time.el" "$prog" "$dict" "$work/100k" 2>/dev/null)
  printf '%-14s %12s %12s %14s %16s %14s\n' $name "$b_least" "$b_median" "$c_us" "$m_us" "$f_s ($f_n)"
done
