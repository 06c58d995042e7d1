#!/usr/bin/env bash
# The document formats on real documentation from Debian packages: the
# distinct words flagged by orthova-list in each format's mode (and, for
# comparison, as plain text), by aspell in its matching mode and by hunspell
# in its, side by side in one run. Fewer is better where the words are
# correct: the ratio is orthova-list's count over the better of the other
# two. "Missed" counts the words that aspell and hunspell both flag but
# orthova-list does not (real misspellings among them would be misses; the
# words are printed for a reader to judge); "only-ours" the words that
# orthova-list alone flags. "Seeded" puts a made-up word (qzaab, qzaac, ...)
# on a line of its own after every tenth line of each document and counts
# the seeds each checker finds: a checker that passes over more than the
# format's code, markup and math (a misread construct taking the text after
# it along) finds fewer, and misses the real misspellings there too. A seed
# inside a code block, verbatim text or a comment is rightly passed over by
# a mode that skips those.
#
#   Markdown  aspell --mode=markdown list   (hunspell has no Markdown mode: plain -l)
#   HTML      aspell --mode=html list       hunspell -H -l
#   TeX       aspell --mode=tex list        hunspell -t -l
#
# usage: bench/formats.sh [BUILD_DIR] [DISK_DIR]
#   BUILD_DIR  a build with orthova-list (default: build)
#   DISK_DIR   the program disk to check with (default: BUILD_DIR/program-disk)
# Needs aspell, aspell-en, hunspell and hunspell-en-us (Debian), and the
# documents below: zstd's, GLib's, man-db's and python3-yaml's Markdown,
# libffi-dev's HTML manual, emacs-common's English reference cards; and a
# second set to see that the figures hold beyond the first (markdown-2 and
# html-2): systemd's, apt's and libbenchmark-dev's Markdown, libunistring-dev's
# HTML manual.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
disk=${2:-$build/program-disk}
list=$build/tools/orthova-list
for tool in "$list" aspell hunspell; do
  command -v "$tool" >/dev/null || { echo "formats.sh: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/disk"
cp "$disk"/FASTDICT.* "$disk"/MAINDICT.* "$disk"/HUFFTREE.BIN "$work/disk/"

refcards=/usr/share/emacs/*/etc/refcards
markdown_files=(/usr/share/doc/zstd/TESTING.md /usr/share/doc/zstd/README.md.gz /usr/share/doc/zstd/CONTRIBUTING.md.gz
  /usr/share/doc/libglib2.0-0/README.md /usr/share/doc/man-db/NEWS.md.gz /usr/share/doc/python3-yaml/README.md)
html_files=(/usr/share/doc/libffi8/html/*.html)
markdown_files_2=(/usr/share/doc/systemd/DISTRO_PORTING.md /usr/share/doc/systemd/HACKING.md.gz
  /usr/share/doc/systemd/CODING_STYLE.md.gz /usr/share/doc/apt/README.md.gz
  /usr/share/doc/libbenchmark-dev/benchmark/reducing_variance.md /usr/share/doc/libbenchmark-dev/benchmark/user_guide.md.gz)
html_files_2=(/usr/share/doc/libunistring-dev/html/*.html)
tex_files=($refcards/refcard.tex $refcards/orgcard.tex $refcards/gnus-refcard.tex $refcards/calccard.tex
  $refcards/dired-ref.tex $refcards/survival.tex $refcards/vipcard.tex)

# Each document unpacked into the work directory under its format's
# extension, so that a name says its format as orthova's names do.
gather() {
  local kind=$1 ext=$2; shift 2
  mkdir -p "$work/$kind"
  local n=0 f
  for f in "$@"; do
    [ -r "$f" ] || continue
    n=$((n + 1))
    case $f in
      *.gz) zcat "$f" > "$work/$kind/$n.$ext" ;;
      *) cp "$f" "$work/$kind/$n.$ext" ;;
    esac
  done
  echo "$n"
}

# flagged NAME COMMAND...: the distinct words COMMAND lists over each
# document of the current kind (the document on standard input), into
# $work/NAME.words; prints their count. The documents are those in
# $work/$kind, or in $work/$docs when docs is set.
flagged() {
  local name=$1; shift
  local f
  for f in "$work/${docs:-$kind}"/*; do "$@" < "$f"; done | sort -u > "$work/$name.words"
  wc -l < "$work/$name.words"
}

# seed: copies of the current kind's documents with a made-up word on a line
# of its own after every tenth line, in $work/$kind-seeded; the seeds, one a
# line, in $work/$kind-seeds.words; prints their count.
seed() {
  mkdir -p "$work/$kind-seeded"
  local f
  for f in "$work/$kind"/*; do
    awk -v file="$(basename "$f")" -v start="$(cat "$work/seed-count" 2>/dev/null || echo 0)" -v seeds="$work/$kind-seeds.words" -v count="$work/seed-count" '
      function name(n,  s, k) { s = ""; for (k = 0; k < 3; k++) { s = substr("abcdefghijklmnopqrstuvwxyz", n % 26 + 1, 1) s; n = int(n / 26) } return "qz" s }
      { print }
      NR % 10 == 0 { w = name(start + ++added); print w; print w >> seeds }
      END { print start + added > count }' "$f" > "$work/$kind-seeded/$(basename "$f")"
  done
  sort -u -o "$work/$kind-seeds.words" "$work/$kind-seeds.words"
  wc -l < "$work/$kind-seeds.words"
}
# found NAME: how many of the current kind's seeds NAME's words hold.
found() { comm -12 "$work/$kind-seeds.words" "$work/$1.words" | wc -l; }

printf '%-9s %5s %12s %12s %8s %9s %7s %7s %8s   %s\n' format files orthova-text orthova-mode aspell hunspell ratio missed only-ours 'seeded: found by orthova aspell hunspell'
for kind in markdown html tex markdown-2 html-2; do
  case $kind in
    markdown) n=$(gather markdown md "${markdown_files[@]}"); amode=markdown; hopt=() ;;
    html) n=$(gather html html "${html_files[@]}"); amode=html; hopt=(-H) ;;
    tex) n=$(gather tex tex "${tex_files[@]}"); amode=tex; hopt=(-t) ;;
    markdown-2) n=$(gather markdown-2 md "${markdown_files_2[@]}"); amode=markdown; hopt=() ;;
    html-2) n=$(gather html-2 html "${html_files_2[@]}"); amode=html; hopt=(-H) ;;
  esac
  [ "$n" -gt 0 ] || { echo "formats.sh: no $kind documents found" >&2; continue; }
  plain=$(flagged "$kind-text" "$list" -d "$work/disk" --mode text)
  mode=$(flagged "$kind-mode" "$list" -d "$work/disk" --mode "$amode")
  a=$(flagged "$kind-aspell" aspell --lang=en_US --mode="$amode" list)
  h=$(flagged "$kind-hunspell" hunspell -d en_US "${hopt[@]}" -l)
  best=$(( a < h ? a : h ))
  ratio=$(awk -v o="$mode" -v b="$best" 'BEGIN { printf "%.2f", b ? o / b : 0 }')
  comm -12 "$work/$kind-aspell.words" "$work/$kind-hunspell.words" | comm -23 - "$work/$kind-mode.words" > "$work/$kind-missed.words"
  missed=$(wc -l < "$work/$kind-missed.words")
  # Flagged by orthova-list alone: what neither other checker flags.
  only=$(sort -u "$work/$kind-aspell.words" "$work/$kind-hunspell.words" | comm -13 - "$work/$kind-mode.words" | wc -l)
  seeds=$(seed)
  docs=$kind-seeded flagged "$kind-seeded-mode" "$list" -d "$work/disk" --mode "$amode" >/dev/null
  docs=$kind-seeded flagged "$kind-seeded-aspell" aspell --lang=en_US --mode="$amode" list >/dev/null
  docs=$kind-seeded flagged "$kind-seeded-hunspell" hunspell -d en_US "${hopt[@]}" -l >/dev/null
  printf '%-9s %5s %12s %12s %8s %9s %7s %7s %8s   %s: %s %s %s\n' "$kind" "$n" "$plain" "$mode" "$a" "$h" "$ratio" "$missed" "$only" \
    "$seeds" "$(found "$kind-seeded-mode")" "$(found "$kind-seeded-aspell")" "$(found "$kind-seeded-hunspell")"
  echo "$kind: flagged by aspell and hunspell, not by orthova-list:" $(cat "$work/$kind-missed.words") > "$work/$kind-missed.line"
done
echo
cat "$work"/*-missed.line 2>/dev/null || true
if [ -n "${FORMATS_KEEP:-}" ]; then mkdir -p "$FORMATS_KEEP" && cp -r "$work"/*.words "$work"/*-seeded "$FORMATS_KEEP"/; fi
