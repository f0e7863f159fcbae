#!/usr/bin/env bash
# Runs one scripted flow of the headless client against a fresh reference server (own
# database, free port) and the object store. Screenshots go to SHOTS/FLOW.
# usage: run_flow.sh BIN_DIR FLOW SCRIPT SHOTS [extra client options...]
# SCRIPT may be several scripts joined by ":": the client runs once per script, in turn, with
# the same data folder (a later start of the same installation). A flow stops or starts the
# reference server by saving a screenshot named "server-stop" or "server-start"; the client is
# paused while that happens.
set -euo pipefail
bin="$1" flow="$2" script="$3" shots="$4"
shift 4
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/kelvara-e2e-$flow.XXXXXX")"
pids=()
cleanup() {
  for pid in "${pids[@]:-}"; do [ -n "$pid" ] && kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() {
  for _ in $(seq 1 300); do (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0; sleep 0.1; done
  echo "run_flow: nothing listens on port $1" >&2; return 1
}

# The object store peer's credentials, as the peers script sets them when the flow runs alone.
: "${KELVARA_S3_ACCESS_KEY:=S3RVER}"
: "${KELVARA_S3_SECRET_KEY:=S3RVER}"
export KELVARA_S3_ACCESS_KEY KELVARA_S3_SECRET_KEY

if [ -z "${KELVARA_TEST_S3_URL:-}" ]; then
  s3port="$(free_port)"
  "$root/tools/s3/start.sh" "$s3port" "$work/s3" >"$work/s3.log" 2>&1 &
  pids+=($!)
  KELVARA_TEST_S3_URL="http://127.0.0.1:$s3port"
  wait_port "$s3port"
fi

port="$(free_port)"
# Running (an exited client stays a zombie until it is waited for).
alive() { local st; st="$(ps -o stat= -p "$1" 2>/dev/null)" || return 1; [[ $st != Z* ]]; }
server_pid=""
start_server() {
  "$bin/kelvara-devserver" --port "$port" --db "$work/devserver.db" --storage-url "$KELVARA_TEST_S3_URL" \
    >>"$work/devserver.log" 2>&1 &
  server_pid=$!
  pids+=($server_pid)
  wait_port "$port" || { cat "$work/devserver.log" >&2; exit 1; }
}
stop_server() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  server_pid=""
}
start_server

mkdir -p "$shots/$flow"
rc=0
IFS=':' read -r -a scripts <<<"$script"
for one in "${scripts[@]}"; do
  "$bin/kelvara" --headless --data-dir "$work/data" --server-url "http://127.0.0.1:$port/api/" \
    --storage-url "$KELVARA_TEST_S3_URL" --script "$one" --screenshot-dir "$shots/$flow" "$@" &
  client=$!
  # Server signals from the script, handled while the client is paused.
  while alive "$client"; do
    for signal in server-stop server-start; do
      if [ -f "$shots/$flow/$signal.png" ]; then
        kill -STOP "$client" 2>/dev/null || true
        mv "$shots/$flow/$signal.png" "$work/$signal.png"
        if [ "$signal" = server-stop ]; then stop_server; else start_server; fi
        kill -CONT "$client" 2>/dev/null || true
      fi
    done
    sleep 0.05
  done
  wait "$client" || rc=$?
  [ $rc -ne 0 ] && break
  [ -n "$server_pid" ] || start_server
done
if [ $rc -ne 0 ]; then
  echo "--- reference server log (last 40 lines) ---" >&2
  tail -n 40 "$work/devserver.log" >&2 || true
fi
exit $rc
