#!/usr/bin/env bash
# Times "zarvex-cli get --all" over many songs against the stand-in, whose media host holds
# every connection to a fixed rate, and prints how much of the line the downloads used:
#   share = bytes / (downnum x connections x rate x seconds)
# and how many connections the media host saw, against downnum x connections. Cases, each over
# HTTP and over HTTPS (the media host trusted through ca_file):
#   search  the 40 songs the search "练习曲" lists, 320k MP3 (those that offer it)
#   list    the stand-in's 1,000-song playlist, 128k MP3 (those that offer it)
# at 1, 3 and 8 connections per song, 3 songs at once. The rate per connection is chosen so
# that a song's slot always gets the same line (SLOT_MIB MiB/s, divided among its connections),
# so every case takes about as long as the others of its list.
#
#   bench/songs/run.sh [search|list|all]        (default all)
# CONNECTIONS="1 3 8", SCHEMES="http https", SLOT_MIB (default 6) narrow or change the run.
# BUILD_DIR picks the build to use (default build/bench-songs, configured as Release when new).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
which_lists="${1:-all}"
build="${BUILD_DIR:-$root/build/bench-songs}"
connections_list="${CONNECTIONS:-1 3 8}"
schemes="${SCHEMES:-http https}"
slot_mib="${SLOT_MIB:-6}"
downnum=3

source "$root/bench/standin.sh" zarvex-bench-songs

cookie="uin=o0012345; skey=@abcDEF123"

# Starts the stand-in for a fresh program folder $home with the given rate; sets $media_base
# and points the settings' media host at the scheme $1.
start_case_standin() {
  local scheme="$1" rate="$2"
  # The server keeps a connection for as many requests as the client sends on it.
  start_standin --cert-dir "$work/certs" --write-config "$home" --rate-limit "$rate" \
    --keep-alive-requests 1000000000
  # The media host's own ports serve the songs' files and nothing else, so what they count is
  # what the downloads opened.
  if [ "$scheme" = https ]; then
    media_base="https://127.0.0.1:$media_https_port"
    sed -i "s|^media=.*|media=$media_base|" "$home/data/musicsetting.ini"
  else
    media_base="http://127.0.0.1:$media_port"
  fi
}

# $1 = list (search|list), $2 = scheme, $3 = connections per song
run_case() {
  local list="$1" scheme="$2" n="$3"
  local rate=$((slot_mib * 1048576 / n))
  home="$work/home-$list-$scheme-$n"
  mkdir -p "$home"
  start_case_standin "$scheme" "$rate"
  "$cli" --home "$home" settings downnum "$downnum" >/dev/null
  "$cli" --home "$home" settings downth "$n" >/dev/null
  local source quality
  if [ "$list" = search ]; then
    source=(--search "练习曲"); quality=320
  else
    source=(--playlist 7100000005); quality=128
  fi
  local load_before
  load_before="$(cut -d' ' -f1 /proc/loadavg)"
  local status=0
  /usr/bin/time -f '%e' -o "$work/time" "$cli" --home "$home" --cookie "$cookie" get \
    --quality "$quality" "${source[@]}" --all >"$work/get.out" 2>"$work/get.err" || status=$?
  local seconds load_after bytes songs seen
  seconds="$(tail -n 1 "$work/time")"
  load_after="$(cut -d' ' -f1 /proc/loadavg)"
  if [ "$status" -ne 0 ]; then
    echo "$list $scheme N=$n: zarvex-cli get ended with $status" >&2
    tail -n 5 "$work/get.err" >&2
  fi
  bytes="$(find "$home/downsong" -name '*.mp3' -printf '%s\n' | awk '{s += $1} END {print s + 0}')"
  songs="$(find "$home/downsong" -name '*.mp3' | wc -l)"
  seen="$(curl -s --cacert "$work/certs/ca.pem" "$media_base/test/connections")"
  stop_standin
  awk -v l="$list" -v sc="$scheme" -v n="$n" -v d="$downnum" -v rate="$rate" -v b="$bytes" \
    -v s="$seconds" -v songs="$songs" -v seen="$seen" -v lb="$load_before" -v la="$load_after" \
    'BEGIN {
      share = b / (d * n * rate * s);
      printf "%-6s %-5s N=%d  %4d songs %8.1f MiB in %6.1f s  share %.3f  connections %3d of %3d  load %s→%s\n",
             l, sc, n, songs, b / 1048576, s, share, seen, d * n, lb, la;
    }'
  rm -rf "$home"
}

echo "songs benchmark: downnum $downnum, $slot_mib MiB/s per song, $(nproc) cores"
for list in search list; do
  [ "$which_lists" = all ] || [ "$which_lists" = "$list" ] || continue
  for n in $connections_list; do
    for scheme in $schemes; do
      run_case "$list" "$scheme" "$n"
    done
  done
done
