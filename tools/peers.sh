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

# Every peer binds port 0 and reports the port it got: a port picked here and released could be
# taken by another test before the peer binds it, and a listener that merely answers on it may
# be someone else's.

# peer_alive PID: the process runs (an exited child stays a zombie until it is waited for).
peer_alive() { local st; st="$(ps -o stat= -p "$1" 2>/dev/null)" || return 1; [[ $st != Z* ]]; }

# store_start DIR LOG: the object store with its files in DIR, on a port of its own choosing.
# Sets STORE_PID and STORE_URL.
store_start() {
  local dir="$1" logfile="$2" port=""
  "$ROOT/tools/s3/start.sh" 0 "$dir" >"$logfile" 2>&1 &
  STORE_PID=$!
  for _ in $(seq 1 600); do
    port="$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9][0-9]*\).*/\1/p' "$logfile" 2>/dev/null | head -n 1)"
    [ -n "$port" ] && break
    peer_alive "$STORE_PID" || break
    sleep 0.1
  done
  if [ -z "$port" ]; then
    log "the object store did not start; see $logfile"
    return 1
  fi
  STORE_URL="http://127.0.0.1:$port"
}

# server_start BINDIR DB LOG PORT [SERVER-OPTIONS...]: the reference server with its database
# DB; PORT 0 lets it choose (a restart passes the port it had). Appends to LOG. Sets SERVER_PID
# and SERVER_PORT once the server accepts requests.
server_start() {
  local bindir="$1" db="$2" logfile="$3" want="$4"; shift 4
  local portfile="$db.port"
  rm -f "$portfile"
  "$bindir/kelvara-devserver" --port "$want" --port-file "$portfile" --db "$db" "$@" >>"$logfile" 2>&1 &
  SERVER_PID=$!
  # Seeding the object store comes before listening and takes seconds on a loaded machine.
  for _ in $(seq 1 1200); do
    [ -s "$portfile" ] && break
    peer_alive "$SERVER_PID" || break
    sleep 0.05
  done
  if [ ! -s "$portfile" ]; then
    log "the reference server did not start; see $logfile"
    return 1
  fi
  SERVER_PORT="$(cat "$portfile")"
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
# KELVARA_TEST_SERVER_URL. Data (database, objects, logs) stays in RUNDIR. The demo images are
# seeded here once; whoever else uses this store only reads them.
peers_start() {
  local rundir="$1" bindir="$2"
  mkdir -p "$rundir"
  trap peers_stop EXIT
  trap 'peers_stop; exit 130' INT TERM
  if [ -x "$ROOT/tools/s3/start.sh" ] && [ -d "$ROOT/tools/s3/node_modules" ]; then
    # A store of this run only: what an earlier run uploaded would show up in this one's lists.
    rm -rf "$rundir/s3"
    store_start "$rundir/s3" "$rundir/s3.log" || return 1
    PEER_PIDS+=("$STORE_PID")
    export KELVARA_TEST_S3_URL="$STORE_URL"
  else
    log "object store not installed (tools/s3): running without images"
  fi
  if [ -x "$bindir/kelvara-devserver" ]; then
    : >"$rundir/devserver.log"
    server_start "$bindir" "$rundir/devserver.db" "$rundir/devserver.log" 0 \
      ${KELVARA_TEST_S3_URL:+--storage-url "$KELVARA_TEST_S3_URL"} || return 1
    PEER_PIDS+=("$SERVER_PID")
    export KELVARA_TEST_SERVER_URL="http://127.0.0.1:$SERVER_PORT/api/"
    log "reference server at $KELVARA_TEST_SERVER_URL (log: $rundir/devserver.log)"
  fi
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
# is there; else headless, playing the guided demo (tools/demo/tour.script) unless a script or
# a time limit is given, with a numbered screenshot of each screen and an overview sheet of
# them all. The peers stop when the client ends.
peers_run() {
  local build="$1"; shift
  local rundir="$build/run"
  peers_start "$rundir" "$build/bin"
  local args=()
  [ -n "${KELVARA_TEST_SERVER_URL:-}" ] && args+=(--server-url "$KELVARA_TEST_SERVER_URL")
  [ -n "${KELVARA_TEST_S3_URL:-}" ] && args+=(--storage-url "$KELVARA_TEST_S3_URL")
  local shots="$rundir/screenshots" tour=""
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    rm -rf "$shots"
    mkdir -p "$shots"
    args+=(--headless --screenshot-dir "$shots" --log-file "$rundir/client.log")
    case " $* " in
      *" --script "*|*" --quit-after "*) log "no display: running headless, screenshots in $shots" ;;
      *)
        tour="$ROOT/tools/demo/tour.script"
        "$build/bin/kelvara-tool" demo-photo "$rundir/demo-photo.png"
        args+=(--script "$tour" --camera-image "$rundir/demo-photo.png")
        # The demo's photo goes to the run's folder, not to the player's pictures.
        export XDG_PICTURES_DIR="$rundir/Pictures"
        log "no display: playing the guided demo headless (join, a profile, a card of each kind)"
        ;;
    esac
  fi
  log "challenge codes: $("$build/bin/kelvara-devserver" --list-codes | cut -f1 | tr '\n' ' ')"
  local rc=0
  "$build/bin/kelvara" --data-dir "$rundir/data" "${args[@]}" "$@" || rc=$?
  peers_stop
  if [ -n "$tour" ]; then
    local pictures=("$shots"/*.png)
    if [ -e "${pictures[0]}" ]; then
      log "the demo's screens, in order:"
      for p in "${pictures[@]}"; do printf '  %s\n' "$p" >&2; done
      "$build/bin/kelvara-tool" contact-sheet "$rundir/overview.png" "${pictures[@]}" >/dev/null &&
        log "all of them on one sheet: $rundir/overview.png"
    fi
    [ $rc -eq 0 ] || log "the demo stopped early (exit $rc); its log: $rundir/client.log"
  fi
  return $rc
}
