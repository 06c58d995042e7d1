#!/bin/sh
# Runs Emacs (emacs-nox) in batch mode against the built orthova-list over a
# copy of the program disk: run-emacs-tests.sh ORTHOVA_LIST PROGRAM_DISK.
set -eu
list=$1
disk=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/orthova-emacs-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
mkdir "$work/disk" "$work/home" "$work/tmp"
cp "$disk"/FASTDICT.IDX "$disk"/FASTDICT.HUF "$disk"/MAINDICT.IDX "$disk"/MAINDICT.HUF "$disk"/HUFFTREE.BIN "$work/disk/"
cd "$work/home"
TMPDIR="$work/tmp" HOME="$work/home" ORTHOVA_LIST="$list" ORTHOVA_DRIVE_A="$work/disk" \
  emacs --batch -Q -l "$here/orthova-ispell-test.el" -f ert-run-tests-batch-and-exit
