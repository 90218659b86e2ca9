#!/usr/bin/env bash
# Builds every libFuzzer target (fuzz/*_fuzz.cpp, clang) into build/fuzz and runs each for
# SECONDS (default 20) on a copy of its seeds, so the seed folders stay small. Seeds are
# fuzz/seeds/NAME/ (or fuzz/FOLDER_seeds/), a dictionary fuzz/NAME.dict or fuzz/FOLDER.dict,
# where NAME is the target without "_fuzz" and FOLDER its first word. Fails on the first
# finding and leaves its input in build/fuzz/findings/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-20}"
targets=()
for source in "$root"/fuzz/*_fuzz.cpp; do
  targets+=("$(basename "$source" .cpp)")
done
CC=clang CXX=clang++ ZARVEX_TARGETS="${targets[*]}" bash "$root/scripts/build.sh" fuzz \
  -DZARVEX_FUZZ=ON -DZARVEX_GUI=OFF -DZARVEX_TESTS=OFF

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
findings="$root/build/fuzz/findings"
mkdir -p "$findings"
for target in "${targets[@]}"; do
  name="${target%_fuzz}"
  folder="${name%%_*}"
  corpus="$work/$name"
  mkdir -p "$corpus"
  for seeds in "$root/fuzz/seeds/$name" "$root/fuzz/${folder}_seeds"; do
    if [[ -d "$seeds" ]]; then cp "$seeds"/* "$corpus"/ 2>/dev/null || true; fi
  done
  options=(-max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048
    -print_final_stats=1 -artifact_prefix="$findings/$name-")
  for dict in "$root/fuzz/$name.dict" "$root/fuzz/$folder.dict"; do
    if [[ -f "$dict" ]]; then
      options+=(-dict="$dict")
      break
    fi
  done
  echo "== $target ($seconds s)"
  if ! (cd "$work" && "$root/build/fuzz/fuzz/$target" "${options[@]}" "$corpus" \
    >"$work/$name.log" 2>&1); then
    tail -n 40 "$work/$name.log"
    echo "fuzz.sh: $target found a fault; its input is in $findings" >&2
    exit 1
  fi
  grep -E '^stat::number_of_executed_units' "$work/$name.log" || true
done
echo "fuzz.sh: no findings"
