# Sourced by kelvara.sh: starts the object store and the reference server on loopback,
# runs the client or the tests against them and stops them again.

sanitizer_env() {
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=0"
  export LSAN_OPTIONS="suppressions=$ROOT/tools/sanitizers/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$ROOT/tools/sanitizers/ubsan.supp"
}

free_port() {
  python3 - <<'PY' 2>/dev/null || echo $((20000 + RANDOM % 20000))
import socket
s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()
PY
}

PEER_PIDS=()
peers_stop() {
  for pid in "${PEER_PIDS[@]:-}"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  for pid in "${PEER_PIDS[@]:-}"; do
    [ -n "$pid" ] && wait "$pid" 2>/dev/null || true
  done
  PEER_PIDS=()
}

# peers_start RUNDIR BINDIR: exports KELVARA_TEST_S3_URL and KELVARA_TEST_SERVER_URL.
peers_start() {
  local rundir="$1" bindir="$2"
  mkdir -p "$rundir"
  trap peers_stop EXIT
  if [ -x "$ROOT/tools/s3/start.sh" ]; then
    local s3port; s3port="$(free_port)"
    "$ROOT/tools/s3/start.sh" "$s3port" "$rundir/s3" >"$rundir/s3.log" 2>&1 &
    PEER_PIDS+=($!)
    export KELVARA_TEST_S3_URL="http://127.0.0.1:$s3port"
    wait_for_port "$s3port" || { log "object store did not start; see $rundir/s3.log"; return 1; }
  fi
  if [ -x "$bindir/kelvara-devserver" ]; then
    local port; port="$(free_port)"
    "$bindir/kelvara-devserver" --port "$port" --db "$rundir/devserver.db" \
      ${KELVARA_TEST_S3_URL:+--storage-url "$KELVARA_TEST_S3_URL"} >"$rundir/devserver.log" 2>&1 &
    PEER_PIDS+=($!)
    export KELVARA_TEST_SERVER_URL="http://127.0.0.1:$port/api/"
    wait_for_port "$port" || { log "reference server did not start; see $rundir/devserver.log"; return 1; }
  fi
}

wait_for_port() {
  local port="$1"
  for _ in $(seq 1 200); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

peers_test() {
  local build="$1"; shift
  sanitizer_env
  peers_start "$build/peers" "$build/bin"
  local rc=0
  ctest --test-dir "$build" --output-on-failure -j "$(jobs)" "$@" || rc=$?
  peers_stop
  return $rc
}

peers_run() {
  local build="$1"; shift
  peers_start "$build/run" "$build/bin"
  local args=()
  [ -n "${KELVARA_TEST_SERVER_URL:-}" ] && args+=(--server-url "$KELVARA_TEST_SERVER_URL")
  [ -n "${KELVARA_TEST_S3_URL:-}" ] && args+=(--storage-url "$KELVARA_TEST_S3_URL")
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    log "no display: running headless, screenshots in $build/run/screenshots"
    args+=(--headless --screenshot-dir "$build/run/screenshots")
  fi
  local rc=0
  "$build/bin/kelvara" --data-dir "$build/run/data" "${args[@]}" "$@" || rc=$?
  peers_stop
  return $rc
}
