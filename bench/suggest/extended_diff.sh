#!/bin/sh
# The extended suggester's lists of two builds (or two disks), list for
# list: every pair of bench/suggest/pairs.py's file asked over -a for its
# misspelling as written, Capitalised and in CAPITALS and for its correction
# (the words suggest_diff asks the classic suggester), and the two outputs
# compared byte for byte.
#
# usage: bench/suggest/extended_diff.sh LIST_A DISK_A LIST_B DISK_B [PAIRS]
#   LIST_*  an orthova-list binary; DISK_* the program disk it reads (a copy:
#           the engine makes its user dictionary there)
# Exit status 1 when the outputs differ (the first differences are shown).
set -eu
[ $# -ge 4 ] || { sed -n 2,11p "$0" >&2; exit 2; }
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ $# -ge 5 ]; then cp "$5" "$work/pairs"; else python3 "$here/pairs.py" > "$work/pairs"; fi
awk '{ m = $1; print "^" m; print "^" toupper(substr(m, 1, 1)) substr(m, 2); print "^" toupper(m); print "^" $2 }' \
  "$work/pairs" > "$work/words"
"$1" -d "$2" -a --suggestions extended < "$work/words" > "$work/a"
"$3" -d "$4" -a --suggestions extended < "$work/words" > "$work/b"
echo "requests $(wc -l < "$work/words"), lists $(grep -c '^&' "$work/a") and $(grep -c '^&' "$work/b")"
if cmp -s "$work/a" "$work/b"; then
  echo "identical (md5 $(md5sum < "$work/a" | cut -c1-32))"
else
  diff "$work/a" "$work/b" | head -20
  exit 1
fi
