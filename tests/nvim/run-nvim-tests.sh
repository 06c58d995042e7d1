#!/bin/sh
# Neovim (headless, its built-in LSP client) against orthova-lsp over a copy
# of the program disk: run-nvim-tests.sh ORTHOVA_LSP ORTHOVA_LIST DISK_DIR.
set -eu
lsp=$1 list=$2 disk=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/disk" "$work/home" "$work/doc"
cp "$disk"/* "$work/disk/"
rm -f "$work/disk/USERDICT.TXT"
printf '# Notes\n\nCafé 😀 teh gardn\n\n```\nzqxv = 1\n```\n' > "$work/doc/notes.md"
# The code-block check needs a Markdown mode: orthova-list takes --mode
# markdown once the formats are there.
markdown=0
if "$list" --mode markdown --version >/dev/null 2>&1; then markdown=1; fi
status=0
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_STATE_HOME="$work/home/.local/state" ORTHOVA_DRIVE_A="$work/disk" ORTHOVA_LSP="$lsp" \
  TEST_DIR="$work/doc" ORTHOVA_MARKDOWN_MODE=$markdown \
  timeout 120 nvim --headless --clean -c "luafile $here/orthova-lsp-test.lua" </dev/null || status=$?
if [ "$status" -ne 0 ]; then echo "Neovim's checks failed (status $status)" >&2; exit 1; fi
if ! grep -qw gardn "$work/disk/USERDICT.TXT"; then echo "gardn is not in USERDICT.TXT" >&2; exit 1; fi
echo "Neovim's checks passed"
