#!/usr/bin/env bash
# Runs one scripted flow of the headless client against a fresh reference server (own
# database, own port) and the object store. Screenshots go to SHOTS/FLOW.
# usage: run_flow.sh BIN_DIR FLOW SCRIPT SHOTS [extra client options...]
# SCRIPT may be several scripts joined by ":": the client runs once per script, in turn, with
# the same data folder (a later start of the same installation). A script stops or starts the
# reference server with "signal server-stop" / "signal server-start": the client waits, on real
# time, until this runner has done it. "signal push-NAME" posts the message NAME.json beside the
# script to the server's push endpoint, addressed to the client's player; "signal server-new-version"
# starts the server again answering a version other than the client's ("server-same-version":
# its own again). With
# KELVARA_FLOW_CLEAN_LOG=1 a client that logs an error
# or a warning fails the flow, even when its script passed.
set -euo pipefail
bin="$1" flow="$2" script="$3" shots="$4"
shift 4
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
log() { printf 'run_flow: %s\n' "$*" >&2; }
source "$ROOT/tools/peers.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/kelvara-e2e-$flow.XXXXXX")"
pids=()
cleanup() {
  for pid in "${pids[@]:-}"; do [ -n "$pid" ] && kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The shared store of the test run holds the demo images, seeded once before the tests; a flow
# never writes them again. Run alone, a flow has a store of its own and seeds it.
seed=(--no-seed)
if [ -z "${KELVARA_TEST_S3_URL:-}" ]; then
  store_start "$work/s3" "$work/s3.log" || { cat "$work/s3.log" >&2; exit 1; }
  pids+=("$STORE_PID")
  KELVARA_TEST_S3_URL="$STORE_URL"
  seed=()
fi

port=0
server_pid=""
server_args=()
start_server() {
  server_start "$bin" "$work/devserver.db" "$work/devserver.log" "$port" \
    --storage-url "$KELVARA_TEST_S3_URL" "${seed[@]}" "${server_args[@]}" || { cat "$work/devserver.log" >&2; exit 1; }
  server_pid="$SERVER_PID"
  pids+=("$server_pid")
  port="$SERVER_PORT"  # a restart comes back where the client looks for it
  seed=(--no-seed)
}
stop_server() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  server_pid=""
}
start_server

# A push message for the player of this installation, as the game's back office would send it.
# It holds the client until the server has written it to the player's open stream, so the client
# reads it on its next frame whatever the speed of the machine.
post_push() {
  local before
  before="$(grep -c 'push delivered' "$work/devserver.log" || true)"
  python3 - "$1" "$work/data" "$port" <<'PY'
import glob, json, sys, urllib.parse, urllib.request
message_file, data, port = sys.argv[1:]
guid = ""
for f in glob.glob(data + "/**/LocalUserData.json", recursive=True):
    guid = json.load(open(f)).get("UserGuid", "")
message = json.load(open(message_file))
message["UserGuid"] = guid
segment = urllib.parse.quote(json.dumps(message), safe="")
urllib.request.urlopen("http://127.0.0.1:%s/api/push/%s" % (port, segment)).read()
PY
  for _ in $(seq 1 1500); do
    [ "$(grep -c 'push delivered' "$work/devserver.log" || true)" -gt "$before" ] && return 0
    sleep 0.01
  done
  log "push message $1 was not delivered to an open stream"
}

# Photos the flows take stay with the flow, out of the pictures folder of whoever runs it.
export XDG_PICTURES_DIR="$work/Pictures"
signals="$work/signals"
mkdir -p "$shots/$flow" "$signals"
rc=0
IFS=':' read -r -a scripts <<<"$script"
run=0
for one in "${scripts[@]}"; do
  run=$((run + 1))
  clientlog="$work/client-$run.log"
  "$bin/kelvara" --headless --data-dir "$work/data" --server-url "http://127.0.0.1:$port/api/" \
    --storage-url "$KELVARA_TEST_S3_URL" --script "$one" --screenshot-dir "$shots/$flow" \
    --signal-dir "$signals" --log-file "$clientlog" "$@" &
  client=$!
  # The client holds still while a signal file exists; removing it lets the script go on.
  while peer_alive "$client"; do
    for file in "$signals"/*.signal; do
      [ -e "$file" ] || continue
      case "$(basename "$file" .signal)" in
        server-stop) stop_server ;;
        server-start) [ -n "$server_pid" ] || start_server ;;
        server-new-version) stop_server; server_args=(--app-version 99.0.0); start_server ;;
        server-same-version) stop_server; server_args=(); start_server ;;
        push-*) post_push "$(dirname "$one")/$(basename "$file" .signal | sed 's/^push-//').json" ;;
        *) log "unknown signal $(basename "$file")"; kill "$client" 2>/dev/null || true ;;
      esac
      rm -f "$file"
    done
    sleep 0.02
  done
  wait "$client" || rc=$?
  [ $rc -ne 0 ] && break
  if [ "${KELVARA_FLOW_CLEAN_LOG:-}" = 1 ] && grep -qE '^\[(error|warning)\]' "$clientlog"; then
    log "$(basename "$one") passed, but the client logged what a player would read as a fault:"
    grep -E '^\[(error|warning)\]' "$clientlog" >&2
    rc=1
    break
  fi
  [ -n "$server_pid" ] || start_server
done
if [ $rc -ne 0 ]; then
  echo "--- reference server log (last 40 lines) ---" >&2
  tail -n 40 "$work/devserver.log" >&2 || true
fi
exit $rc
