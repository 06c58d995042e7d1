#!/bin/sh
# The Debian package, as a user gets it: a Release build of the source tree,
# `cpack -G DEB`, the package's name, dependencies and layout, the package
# unpacked with dpkg-deb -x into a root of its own and its programs run from
# there, its Enchant provider loaded by enchant-2 from there (in a mount
# namespace of its own, when one can be made), and lintian with no errors
# (its other findings printed).
# The packaged disks are byte for byte those of the build tree BUILD_DIR,
# whose tests verify every word of each; the packaged compiler's verify runs
# on a sample of the packaged American disk's words.
# Skips (status 77) only when a packaging tool is missing.
# Usage: package_test.sh SOURCE_DIR WORK_DIR VERSION BUILD_DIR
set -eu
src=$1
work=$2
version=$3
built=$4
for tool in cmake cpack dpkg dpkg-deb dpkg-shlibdeps lintian pkg-config enchant-2; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed (Debian packages cmake, dpkg-dev, lintian, pkgconf, enchant-2)"
    exit 77
  fi
done

fail() {
  echo "FAIL: $*"
  exit 1
}

rm -rf "$work"
mkdir -p "$work"
build=$work/build
generator=
command -v ninja >/dev/null 2>&1 && generator="-G Ninja"
# shellcheck disable=SC2086
cmake -S "$src" -B "$build" $generator -DCMAKE_BUILD_TYPE=Release -DORTHOVA_TESTS=OFF >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "configure"; }
cmake --build "$build" -j 4 >"$work/build.log" 2>&1 || { tail -50 "$work/build.log"; fail "build"; }
(cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }

arch=$(dpkg --print-architecture)
deb=$build/orthova_${version}_${arch}.deb
[ -f "$deb" ] || { ls "$build"; fail "no $deb"; }

# Dependencies computed from the programs' libraries.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libc6 libncursesw6 libstdc++6 libenchant-2-2; do
  echo "$depends" | grep -q "\\b$lib\\b" || fail "Depends lacks $lib"
done
[ "$(dpkg-deb -f "$deb" Package)" = orthova ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"

# The installed layout under /usr: the provider in enchant-2's own folder.
enchant_dir=$(pkg-config --variable=libdir enchant-2 | sed 's|^/||')/enchant-2
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./||' >"$work/contents"
for f in usr/bin/orthova usr/bin/orthova-list usr/bin/orthova-mkdict usr/bin/orthova-lsp \
         "$enchant_dir/enchant_orthova.so" usr/share/man/man1/orthova-lsp.1.gz \
         usr/share/man/man1/orthova.1.gz usr/share/man/man1/orthova-list.1.gz \
         usr/share/man/man1/orthova-mkdict.1.gz usr/share/doc/orthova/README.md \
         usr/share/doc/orthova/copyright usr/share/doc/orthova/changelog.gz; do
  grep -qx "$f" "$work/contents" || fail "the package lacks $f"
done
for v in american british british-ize canadian australian; do
  for f in FASTDICT.IDX FASTDICT.HUF MAINDICT.IDX MAINDICT.HUF HUFFTREE.BIN help.txt parameters MANIFEST.TXT; do
    grep -qx "usr/share/orthova/$v/$f" "$work/contents" || fail "the package lacks usr/share/orthova/$v/$f"
  done
done

# Unpacked anywhere, the programs run from there (the build tree is not
# theirs: its disks are not used).
root=$work/root
home=$work/home
mkdir -p "$root" "$home"
dpkg-deb -x "$deb" "$root"
bin=$root/usr/bin
run() { env -u ORTHOVA_DRIVE_A -u ORTHOVA_VARIANT -u XDG_DATA_HOME HOME="$home" "$@"; }

out=$(run "$bin/orthova" --version) || fail "orthova --version"
[ "$out" = "orthova $version" ] || fail "orthova --version said: $out"
for p in orthova-list orthova-mkdict orthova-lsp; do
  out=$(run "$bin/$p" --version) || fail "$p --version"
  [ "$out" = "$p $version" ] || fail "$p --version said: $out"
done

printf 'Teh colour of the centre\n' >"$work/text.txt"
out=$(run "$bin/orthova-list" "$work/text.txt" | tr '\n' ' ')
[ "$out" = "Teh colour centre " ] || fail "orthova-list (american) listed: $out"
out=$(run "$bin/orthova-list" --variant british "$work/text.txt" | tr '\n' ' ')
[ "$out" = "Teh " ] || fail "orthova-list --variant british listed: $out"
cmp -s "$home/.local/share/orthova-user/disk/MAINDICT.HUF" "$root/usr/share/orthova/american/MAINDICT.HUF" ||
  fail "the per-user copy is not the packaged disk's"

# The packaged provider, linked into enchant-2's folder (bound over it in
# the namespace), finds the packaged disks from the file it links to.
if unshare -m true 2>/dev/null; then
  mkdir -p "$work/providers"
  ln -s "$root/$enchant_dir/enchant_orthova.so" "$work/providers/"
  printf '*:orthova\n' >"$work/enchant.ordering"
  out=$(printf 'Teh colour of the centre\n' | run env ENCHANT_CONFIG_DIR="$work" unshare -m sh -c \
    'mount --bind "$1" "/$2" && exec enchant-2 -d en_GB -l' sh "$work/providers" "$enchant_dir" | tr '\n' ' ')
  [ "$out" = "Teh " ] || fail "enchant-2 -d en_GB -l with the packaged provider listed: $out"
else
  echo "no mount namespace (unshare -m needs root): the packaged provider was not loaded"
fi

# The package's Release build made the very disks the build tree made.
for packaged in "$root"/usr/share/orthova/*/; do
  name=$(basename "$packaged")
  tree=$built/program-disk-$name
  [ "$name" = american ] && tree=$built/program-disk
  [ -d "$tree" ] || fail "no $tree to compare the packaged $name disk with"
  for f in "$packaged"*; do
    cmp -s "$f" "$tree/$(basename "$f")" || fail "the packaged $name/$(basename "$f") is not the build tree's"
  done
done

disk=$root/usr/share/orthova/american
run "$bin/orthova-mkdict" --dump "$disk" >"$work/main.txt" || fail "orthova-mkdict --dump"
run "$bin/orthova-mkdict" --dump-fast "$disk" >"$work/fast.txt" || fail "orthova-mkdict --dump-fast"
[ "$(wc -l <"$work/main.txt")" -gt 100000 ] || fail "the packaged main dictionary is small"
run "$bin/orthova-mkdict" -q --verify "$disk" --sample 25 -f "$work/fast.txt" "$work/main.txt" ||
  fail "orthova-mkdict --verify"

# lintian: no errors; everything else it says is printed for the record.
lintian_status=0
lintian --fail-on error --display-info "$deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
echo "lintian (exit $lintian_status):"
grep -v '^running with root privileges' "$work/lintian.log" || true
[ $lintian_status -eq 0 ] || fail "lintian reported errors"
echo "package $deb: ok"
