#!/usr/bin/env bash
# Checks what Zarvex installs and packs: builds the programs, installs them into a temporary
# prefix and checks the tree (programs, menu entry, icons, metainfo, with Debian's validators),
# makes the Debian package, installs it with dpkg, runs the terminal client from it and removes
# it again, checking that none of its files stay behind. Needs root, for dpkg; refuses to run
# where a zarvex package or a zarvex-cli on the PATH is already there, so it never replaces or
# removes someone's own installation.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
id=org.zarvex.Zarvex
icon_sizes=(16 22 24 32 48 64 128 256)

passed=0
pass() {
  passed=$((passed + 1))
  echo "package-check: ok   $*"
}
fail() {
  echo "package-check: FAIL $*" >&2
  echo "package-check: $passed passed, 1 failed"
  exit 1
}

if [ "$(id -u)" -ne 0 ]; then fail "dpkg -i needs root"; fi
if dpkg-query -W -f='${Status}' zarvex 2>/dev/null | grep -qx 'install ok installed'; then
  fail "a zarvex package is installed already; remove it first"
fi
if command -v zarvex-cli >/dev/null; then
  fail "zarvex-cli is on the PATH already ($(command -v zarvex-cli)); the check could not tell it from the package's"
fi

bash "$root/scripts/install-deps.sh"
ZARVEX_TARGETS="zarvex zarvex-cli zarvex-standin" bash "$root/scripts/build.sh" release
build="$root/build/release"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"

work="$(mktemp -d -t zarvex-package.XXXXXX)"
installed_package=0
finish() {
  # A failed check must not leave the package on the system.
  if [ "$installed_package" -eq 1 ]; then dpkg -r zarvex >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap finish EXIT

# --- cmake --install into a temporary prefix -------------------------------------------------
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
for program in zarvex zarvex-cli zarvex-standin; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
done
pass "bin/zarvex, bin/zarvex-cli, bin/zarvex-standin"

desktop="$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
[ -f "$desktop" ] || fail "share/applications/$id.desktop is not installed"
[ -f "$metainfo" ] || fail "share/metainfo/$id.metainfo.xml is not installed"

icons="$prefix/share/icons/hicolor"
grep -q '<svg' "$icons/scalable/apps/$id.svg" 2>/dev/null || fail "no scalable SVG icon"
for size in "${icon_sizes[@]}"; do
  png="$icons/${size}x${size}/apps/$id.png"
  [ -f "$png" ] || fail "no ${size}x${size} icon"
  # The PNG must be drawn at the size of the folder it lies in.
  file -b "$png" | grep -q "^PNG image data, $size x $size," ||
    fail "${size}x${size} icon is $(file -b "$png")"
done
pass "icons: scalable SVG and PNG ${icon_sizes[*]}, each at its own size"

echo "--- desktop-file-validate $id.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
pass "desktop-file-validate"
# The entry must start a program the tree installs and name an icon it installs.
exec_program="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")"
[ -x "$prefix/bin/$exec_program" ] || fail "Exec=$exec_program is not an installed program"
icon_name="$(sed -n 's/^Icon=//p' "$desktop")"
[ -f "$icons/scalable/apps/$icon_name.svg" ] || fail "Icon=$icon_name has no installed icon"
grep -q '^Name\[zh_CN\]=' "$desktop" || fail "no Chinese name"
pass "Exec=$exec_program and Icon=$icon_name are installed"

echo "--- appstreamcli validate --no-net $id.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
# The tree check also finds the desktop entry the metainfo launches.
echo "--- appstreamcli validate-tree --no-net PREFIX"
appstreamcli validate-tree --no-net "$prefix" || fail "appstreamcli validate-tree"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo's release is not $version"
pass "appstreamcli validate, validate-tree; release $version"

# --- the Debian package -----------------------------------------------------------------------
rm -f "$build"/zarvex_*.deb
(cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  fail "cpack -G DEB"
}
debs=("$build"/zarvex_*.deb)
if [ "${#debs[@]}" -ne 1 ] || [ ! -f "${debs[0]}" ]; then fail "cpack made no single zarvex_*.deb"; fi
deb="${debs[0]}"
echo "--- $(basename "$deb")"
dpkg-deb -f "$deb" Package Version Section Maintainer Depends Recommends
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
[ "$(dpkg-deb -f "$deb" Section)" = sound ] || fail "section is not sound"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no maintainer"
# An empty Depends means dpkg-shlibdeps did not run over the programs.
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "Depends was not computed from the libraries"
pass "package $(basename "$deb"): version, section, maintainer, computed Depends"

# Every regular file the package carries, as an absolute path.
dpkg-deb -c "$deb" | awk '$1 ~ /^-/ { sub(/^\./, "", $6); print $6 }' >"$work/files"
[ -s "$work/files" ] || fail "the package holds no files"
grep -qx "/usr/bin/zarvex-cli" "$work/files" || fail "the package has no /usr/bin/zarvex-cli"

dpkg -i "$deb" >"$work/dpkg-install.log" 2>&1 || {
  cat "$work/dpkg-install.log" >&2
  installed_package=1
  fail "dpkg -i"
}
installed_package=1
pass "dpkg -i $(basename "$deb")"

[ "$(command -v zarvex-cli)" = /usr/bin/zarvex-cli ] || fail "zarvex-cli is not on the PATH from /usr/bin"
zarvex-cli --help >"$work/help.txt" || fail "zarvex-cli --help exited with $?"
grep -q 'search KEYWORD' "$work/help.txt" || fail "zarvex-cli --help did not list its commands"
pass "command -v zarvex-cli = /usr/bin/zarvex-cli; zarvex-cli --help lists its commands"
[ "$(zarvex-cli --version)" = "zarvex-cli $version" ] || fail "zarvex-cli --version is not $version"
[ "$(/usr/bin/zarvex --version)" = "zarvex $version" ] || fail "zarvex --version is not $version"
# A user with a fresh home folder: the settings go to ~/.config/zarvex, songs to ~/Music/Zarvex.
user_home="$work/user-home"
mkdir "$user_home"
env -i HOME="$user_home" PATH=/usr/bin:/bin zarvex-cli settings downth 5 >/dev/null ||
  fail "zarvex-cli settings downth 5 with a fresh HOME"
grep -q '^downth=5' "$user_home/.config/zarvex/musicsetting.ini" ||
  fail "the setting is not in ~/.config/zarvex/musicsetting.ini"
env -i HOME="$user_home" PATH=/usr/bin:/bin zarvex-cli settings |
  grep -qx "setdir=$user_home/Music/Zarvex" || fail "the download folder is not ~/Music/Zarvex"
pass "--version; with a fresh HOME a setting lands in ~/.config/zarvex and songs go to ~/Music/Zarvex"
# The other two load every library they link before reading their options, so a missing
# dependency shows here too.
/usr/bin/zarvex --help >/dev/null || fail "zarvex --help exited with $?"
/usr/bin/zarvex-standin --help >/dev/null || fail "zarvex-standin --help exited with $?"
pass "zarvex --help and zarvex-standin --help run from the package"

dpkg -r zarvex >"$work/dpkg-remove.log" 2>&1 || {
  cat "$work/dpkg-remove.log" >&2
  fail "dpkg -r zarvex"
}
installed_package=0
left=()
while read -r path; do
  if [ -e "$path" ]; then left+=("$path"); fi
done <"$work/files"
[ "${#left[@]}" -eq 0 ] || fail "dpkg -r left ${left[*]}"
# The shell remembers where it last found a program; forget it, or the check would see a ghost.
hash -r
if command -v zarvex-cli >/dev/null; then fail "zarvex-cli is still on the PATH"; fi
if dpkg-query -W zarvex >/dev/null 2>&1 &&
  ! dpkg-query -W -f='${Status}' zarvex | grep -q ' not-installed$'; then
  fail "dpkg still knows zarvex: $(dpkg-query -W -f='${Status}' zarvex)"
fi
pass "dpkg -r zarvex: none of its $(wc -l <"$work/files") files is left"

echo "package-check: $passed passed, 0 failed"
