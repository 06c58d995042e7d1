#!/bin/sh
# Renders each manual page with man -l, as a reader would, and fails on any
# warning from man or groff; each page must show its name, the version and
# the sections a reader looks for. Usage: man_pages_test.sh VERSION PAGE...
set -u
version=$1
shift
if ! command -v man >/dev/null 2>&1 || ! command -v groff >/dev/null 2>&1; then
  echo "man or groff is not installed (Debian packages man-db, groff-base)"
  exit 77
fi
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
status=0
for page in "$@"; do
  name=$(basename "$page" .1)
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$page" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  if [ $rc -ne 0 ] || [ -s "$tmp/err" ]; then
    echo "$page: man -l exit $rc, messages:"
    cat "$tmp/err"
    status=1
  fi
  sections="NAME SYNOPSIS DESCRIPTION OPTIONS EXIT_STATUS EXAMPLES SEE_ALSO"
  [ "$name" = orthova ] && sections="$sections KEYS ENVIRONMENT FILES"
  [ "$name" = orthova-list ] && sections="$sections ENVIRONMENT FILES"
  for s in $sections; do
    heading=$(echo "$s" | tr _ ' ')
    if ! grep -qx "$heading" "$tmp/out"; then
      echo "$page: no section $heading"
      status=1
    fi
  done
  if ! grep -q "^ *$name - " "$tmp/out"; then
    echo "$page: the NAME line does not name $name"
    status=1
  fi
  if ! tail -n 1 "$tmp/out" | grep -q "orthova $version"; then
    echo "$page: the footer does not carry the version $version"
    status=1
  fi
done
exit $status
