#!/bin/sh
# The Debian package, as a user gets it: a Release build of the source tree,
# `cpack -G DEB`, the package's name, dependencies and layout, the package
# unpacked with dpkg-deb -x into a root of its own and its three programs
# run from there, and lintian with no errors (its other findings printed).
# Skips (status 77) only when a packaging tool is missing.
# Usage: package_test.sh SOURCE_DIR WORK_DIR VERSION
set -eu
src=$1
work=$2
version=$3
for tool in cmake cpack dpkg dpkg-deb dpkg-shlibdeps lintian; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed (Debian packages cmake, dpkg-dev, lintian)"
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
for lib in libc6 libncursesw6 libstdc++6; do
  echo "$depends" | grep -q "\\b$lib\\b" || fail "Depends lacks $lib"
done
[ "$(dpkg-deb -f "$deb" Package)" = orthova ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"

# The installed layout under /usr.
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./||' >"$work/contents"
for f in usr/bin/orthova usr/bin/orthova-list usr/bin/orthova-mkdict \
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
for p in orthova-list orthova-mkdict; do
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

disk=$root/usr/share/orthova/american
run "$bin/orthova-mkdict" --dump "$disk" >"$work/main.txt" || fail "orthova-mkdict --dump"
run "$bin/orthova-mkdict" --dump-fast "$disk" >"$work/fast.txt" || fail "orthova-mkdict --dump-fast"
[ "$(wc -l <"$work/main.txt")" -gt 100000 ] || fail "the packaged main dictionary is small"
run "$bin/orthova-mkdict" -q --verify "$disk" -f "$work/fast.txt" "$work/main.txt" || fail "orthova-mkdict --verify"

# lintian: no errors; everything else it says is printed for the record.
lintian_status=0
lintian --fail-on error --display-info "$deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
echo "lintian (exit $lintian_status):"
grep -v '^running with root privileges' "$work/lintian.log" || true
[ $lintian_status -eq 0 ] || fail "lintian reported errors"
echo "package $deb: ok"
