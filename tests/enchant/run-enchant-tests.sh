#!/bin/sh
# The Enchant provider through enchant-2's own tools and Python's enchant
# module: run-enchant-tests.sh PROVIDER ORTHOVA_LIST.
#
# Enchant loads providers from its own folder only, so each run is in a
# mount namespace of its own (unshare) where that folder is a temporary one
# holding a link to the built provider: nothing outside the namespace sees
# it. The provider finds the build tree's program disks from the file it
# links to; HOME and XDG_DATA_HOME point at a temporary folder, where the
# per-user disks (and USERDICT.TXT) are made.
set -eu
provider=$1 list=$2
here=$(cd "$(dirname "$0")" && pwd)
enchant_dir=$(pkg-config --variable=libdir enchant-2)/enchant-2
if ! unshare -m true 2>/dev/null; then
  echo "cannot make a mount namespace (unshare -m needs root): skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/providers" "$work/config" "$work/home/data"
ln -s "$provider" "$work/providers/enchant_orthova.so"
printf '*:orthova\nen_US:orthova\nen_GB:orthova\n' > "$work/config/enchant.ordering"
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" ENCHANT_CONFIG_DIR="$work/config"
unset ORTHOVA_DRIVE_A ORTHOVA_VARIANT

fail() { echo "FAIL: $*"; exit 1; }
in_namespace() {
  unshare -m sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' sh "$work/providers" "$enchant_dir" "$@"
}

out=$(in_namespace enchant-lsmod-2)
[ "$out" = "orthova (Orthova Provider)" ] || fail "enchant-lsmod-2 listed: $out"
out=$(in_namespace enchant-lsmod-2 -list-dicts | tr '\n' ' ')
# The English variants and the other languages, each whose disk the build made.
[ "$out" = "de_DE (orthova) en_AU (orthova) en_CA (orthova) en_GB (orthova) en_GB_ize (orthova) en_US (orthova) \
es_ES (orthova) fr_FR (orthova) it_IT (orthova) nl_NL (orthova) pt_BR (orthova) pt_PT (orthova) sv_SE (orthova) " ] ||
  fail "enchant-lsmod-2 -list-dicts listed: $out"
out=$(printf 'The garden grows teh colour of wrold\n' | in_namespace enchant-2 -d en_US -l | tr '\n' ' ')
[ "$out" = "teh colour wrold " ] || fail "enchant-2 -d en_US -l listed: $out"
out=$(printf 'The garden grows teh colour\n' | in_namespace enchant-2 -d en_GB -l | tr '\n' ' ')
[ "$out" = "teh " ] || fail "enchant-2 -d en_GB -l listed: $out"
out=$(printf 'teh\n' | in_namespace enchant-2 -d en_US -a | sed -n 2p)
case $out in "& teh "*" 0: the, "*) ;; *) fail "enchant-2 -a answered: $out" ;; esac
echo "ok: enchant-2 and enchant-lsmod-2"

# Debian's python3, whose modules python3-enchant installs (not another one
# earlier in PATH).
in_namespace /usr/bin/python3 "$here/pyenchant_test.py" || fail "python3-enchant"
# The personal list is the one the other programs use.
grep -qw blickety "$XDG_DATA_HOME/orthova-user/disk/USERDICT.TXT" || fail "blickety is not in USERDICT.TXT"
out=$(printf 'blickety zorpish\n' | "$list")
[ "$out" = "zorpish" ] || fail "orthova-list after the adds listed: $out"
echo "the provider's checks passed"
