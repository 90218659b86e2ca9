#!/usr/bin/env bash
# The installed terminal client in a read-only prefix, run by a user with a fresh home folder:
# it saves a setting under ~/.config/zarvex, shows ~/Music/Zarvex as the download folder and
# writes nothing into the prefix.
#   installed_cli_test.sh BUILD_DIR
set -euo pipefail
build="$1"
work="$(mktemp -d -t zarvex-installed.XXXXXX)"
cleanup() {
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
passed=0
check() {
  local what="$1"
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok   $what"
  else
    echo "FAIL $what" >&2
    echo "installed-cli: $passed passed, 1 failed"
    exit 1
  fi
}

prefix="$work/x/usr"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
chmod -R a-w "$work/x"
find "$work/x" -printf '%p %s %T@\n' | sort >"$work/tree-before"
home="$work/home"
mkdir "$home"
cli="$prefix/bin/zarvex-cli"
# A user's environment with nothing of ours in it.
run() { env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$cli" "$@"; }

check "--version" test "$(run --version)" = "zarvex-cli $(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
check "settings downth 7 exits 0" run settings downth 7 >"$work/set.out"
check "the setting is in ~/.config/zarvex/musicsetting.ini" \
  grep -qx 'downth=7.\?' "$home/.config/zarvex/musicsetting.ini"
run settings >"$work/show.out"
check "the download folder is ~/Music/Zarvex" grep -qx "setdir=$home/Music/Zarvex" "$work/show.out"
check "~/Music/Zarvex exists" test -d "$home/Music/Zarvex"
find "$work/x" -printf '%p %s %T@\n' | sort >"$work/tree-after"
check "nothing was written into the prefix" diff "$work/tree-before" "$work/tree-after"
echo "installed-cli: $passed passed, 0 failed"
