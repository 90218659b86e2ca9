# Sourced by the benchmark scripts: builds zarvex-cli and zarvex-standin in $build (configured
# as Release when new), makes the scratch folder $work (removed at exit, with the stand-in
# stopped), and starts and stops the stand-in on loopback. Sets $cli and $standin.
#   $1  the scratch folder's name prefix
if [ ! -x "$build/cli/zarvex-cli" ] || [ ! -x "$build/tools/standin/zarvex-standin" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARVEX_GUI=OFF \
    -DZARVEX_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target zarvex-cli zarvex-standin >/dev/null
cli="$build/cli/zarvex-cli"
standin="$build/tools/standin/zarvex-standin"

work="$(mktemp -d "${TMPDIR:-/tmp}/$1-XXXXXX")"
standin_pid=""
cleanup() {
  if [ -n "$standin_pid" ]; then kill "$standin_pid" 2>/dev/null || true; wait "$standin_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Starts the stand-in with the given flags and waits for its ready line; sets $http_port,
# $https_port and the media host's own $media_port and $media_https_port.
start_standin() {
  : >"$work/standin.out"
  "$standin" --host 127.0.0.1 --http-port 0 --https-port 0 --max-seconds 3600 "$@" \
    >"$work/standin.out" 2>&1 &
  standin_pid=$!
  for _ in $(seq 1 200); do
    if grep -q 'ready http=' "$work/standin.out"; then break; fi
    sleep 0.05
  done
  local ready
  ready="$(grep 'ready http=' "$work/standin.out" || true)"
  http_port="$(sed -n 's/.* http=\([0-9]*\).*/\1/p' <<<"$ready")"
  https_port="$(sed -n 's/.* https=\([0-9]*\).*/\1/p' <<<"$ready")"
  media_port="$(sed -n 's/.* media=\([0-9]*\).*/\1/p' <<<"$ready")"
  media_https_port="$(sed -n 's/.* media_https=\([0-9]*\).*/\1/p' <<<"$ready")"
  [ -n "$media_https_port" ] || { echo "the stand-in did not start" >&2; cat "$work/standin.out" >&2; exit 1; }
}

stop_standin() {
  kill "$standin_pid" 2>/dev/null || true
  wait "$standin_pid" 2>/dev/null || true
  standin_pid=""
}
