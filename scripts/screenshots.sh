#!/usr/bin/env bash
# Takes the README's pictures of the program, offscreen, against the local stand-in service:
# search results, the quality pop-up, the download list with progress, the settings window.
#   scripts/screenshots.sh [BUILD_DIR]     (default build/release; the pictures go to docs/)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
if [ ! -x "$build/tests/ui/ui_screenshots" ]; then
  ZARVEX_TARGETS="ui_screenshots zarvex-standin" bash "$root/scripts/build.sh" "$(basename "$build")"
fi
shots="$(mktemp -d)"
trap 'rm -rf "$shots"' EXIT
QT_QPA_PLATFORM=offscreen "$build/tests/ui/ui_screenshots" "$shots" >/dev/null
cp "$shots/main_page0.png" "$root/docs/search.png"
cp "$shots/main_page0_popup.png" "$root/docs/song-popup.png"
cp "$shots/main_page2.png" "$root/docs/downloads.png"
cp "$shots/settings_window.png" "$root/docs/settings.png"
echo "pictures in $root/docs: search.png song-popup.png downloads.png settings.png"
