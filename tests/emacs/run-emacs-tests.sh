#!/bin/sh
# Runs Emacs (emacs-nox) in batch mode against the built orthova-list over a
# copy of the program disk: run-emacs-tests.sh ORTHOVA_LIST PROGRAM_DISK
# [TESTS.el]. With PROGRAM_DISK "-", no disk is mapped: the dictionary Emacs
# names chooses one of the build tree's disks, copied into the test's home.
set -eu
list=$1
disk=$2
here=$(cd "$(dirname "$0")" && pwd)
tests=${3:-$here/orthova-ispell-test.el}
work=$(mktemp -d "${TMPDIR:-/tmp}/orthova-emacs-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
mkdir "$work/disk" "$work/home" "$work/tmp"
cd "$work/home"
if [ "$disk" = - ]; then
  env -u ORTHOVA_DRIVE_A -u ORTHOVA_VARIANT -u LC_ALL -u LC_MESSAGES -u LANG \
    TMPDIR="$work/tmp" HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" ORTHOVA_LIST="$list" \
    emacs --batch -Q -l "$tests" -f ert-run-tests-batch-and-exit
  exit
fi
cp "$disk"/FASTDICT.IDX "$disk"/FASTDICT.HUF "$disk"/MAINDICT.IDX "$disk"/MAINDICT.HUF "$disk"/HUFFTREE.BIN "$work/disk/"
TMPDIR="$work/tmp" HOME="$work/home" ORTHOVA_LIST="$list" ORTHOVA_DRIVE_A="$work/disk" \
  emacs --batch -Q -l "$tests" -f ert-run-tests-batch-and-exit
