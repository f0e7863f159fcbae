# Sourced by kelvara.sh: starts the object store and the reference server on loopback,
# runs the client or the tests against them and stops them again.
# Sourced on its own (to run a few tests by hand), it brings the two helpers it needs.
[ -n "${ROOT:-}" ] || ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
declare -F log >/dev/null || log() { printf '[peers] %s\n' "$*" >&2; }
declare -F job_count >/dev/null || job_count() { echo "${KELVARA_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }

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

# The object store peer's credentials. s3rver accepts these fixed values; they are settings
# (override them in the environment for another store), never written to a log.
: "${KELVARA_S3_ACCESS_KEY:=S3RVER}"
: "${KELVARA_S3_SECRET_KEY:=S3RVER}"
export KELVARA_S3_ACCESS_KEY KELVARA_S3_SECRET_KEY

# peers_start RUNDIR BINDIR: starts the object store, then the reference server, which seeds the
# demo images into the store before it listens. Exports KELVARA_TEST_S3_URL and
# KELVARA_TEST_SERVER_URL. Data (database, objects, logs) stays in RUNDIR.
peers_start() {
  local rundir="$1" bindir="$2"
  mkdir -p "$rundir"
  trap peers_stop EXIT
  trap 'peers_stop; exit 130' INT TERM
  if [ -x "$ROOT/tools/s3/start.sh" ] && [ -d "$ROOT/tools/s3/node_modules" ]; then
    local s3port; s3port="$(free_port)"
    "$ROOT/tools/s3/start.sh" "$s3port" "$rundir/s3" >"$rundir/s3.log" 2>&1 &
    PEER_PIDS+=($!)
    export KELVARA_TEST_S3_URL="http://127.0.0.1:$s3port"
    wait_for_port "$s3port" || { log "object store did not start; see $rundir/s3.log"; return 1; }
  else
    log "object store not installed (tools/s3): running without images"
  fi
  if [ -x "$bindir/kelvara-devserver" ]; then
    local port; port="$(free_port)"
    "$bindir/kelvara-devserver" --port "$port" --db "$rundir/devserver.db" \
      ${KELVARA_TEST_S3_URL:+--storage-url "$KELVARA_TEST_S3_URL"} >"$rundir/devserver.log" 2>&1 &
    PEER_PIDS+=($!)
    export KELVARA_TEST_SERVER_URL="http://127.0.0.1:$port/api/"
    wait_for_port "$port" || { log "reference server did not start; see $rundir/devserver.log"; return 1; }
    log "reference server at $KELVARA_TEST_SERVER_URL (log: $rundir/devserver.log)"
  fi
}

wait_for_port() {
  local port="$1"
  for _ in $(seq 1 600); do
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
  ctest --test-dir "$build" --output-on-failure -j "$(job_count)" "$@" || rc=$?
  peers_stop
  return $rc
}

# peers_run BUILD [CLIENT-OPTIONS]: the client against fresh peers, in a window when a display
# is there, else headless with screenshots; the peers stop when the client ends.
peers_run() {
  local build="$1"; shift
  local rundir="$build/run"
  peers_start "$rundir" "$build/bin"
  local args=()
  [ -n "${KELVARA_TEST_SERVER_URL:-}" ] && args+=(--server-url "$KELVARA_TEST_SERVER_URL")
  [ -n "${KELVARA_TEST_S3_URL:-}" ] && args+=(--storage-url "$KELVARA_TEST_S3_URL")
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    mkdir -p "$rundir/screenshots"
    log "no display: running headless, screenshots in $rundir/screenshots"
    args+=(--headless --screenshot-dir "$rundir/screenshots")
    # Without a script of its own the headless client would run forever on virtual time.
    case " $* " in
      *" --script "*|*" --quit-after "*) ;;
      *) args+=(--quit-after "${KELVARA_RUN_SECONDS:-60}") ;;
    esac
  fi
  log "challenge codes: $("$build/bin/kelvara-devserver" --list-codes | cut -f1 | tr '\n' ' ')"
  local rc=0
  "$build/bin/kelvara" --data-dir "$rundir/data" "${args[@]}" "$@" || rc=$?
  peers_stop
  return $rc
}
