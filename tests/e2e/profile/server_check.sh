#!/usr/bin/env bash
# A settings flow whose outcome is checked at the reference server afterwards, so it runs its
# own object store and server. MODE "profile": the server holds the name, motto and avatar
# the flow chose. MODE "reset": the first player is unknown to the server and the start after
# the reset has a new user GUID.
# usage: server_check.sh BIN_DIR FLOW MODE SCRIPTS SHOTS (SCRIPTS: one start each, joined by ":")
set -euo pipefail
bin="$1" flow="$2" mode="$3" script="$4" shots="$5"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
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
  echo "server_check: nothing listens on port $1" >&2; return 1
}
fail() { echo "server_check: $*" >&2; exit 1; }
guid_of() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["UserGuid"])' "$work/data/LocalUserData.json"; }
: "${KELVARA_S3_ACCESS_KEY:=S3RVER}"
: "${KELVARA_S3_SECRET_KEY:=S3RVER}"
export KELVARA_S3_ACCESS_KEY KELVARA_S3_SECRET_KEY

s3port="$(free_port)"
"$root/tools/s3/start.sh" "$s3port" "$work/s3" >"$work/s3.log" 2>&1 &
pids+=($!)
wait_port "$s3port"
port="$(free_port)"
"$bin/kelvara-devserver" --port "$port" --db "$work/devserver.db" --storage-url "http://127.0.0.1:$s3port" \
  >"$work/devserver.log" 2>&1 &
pids+=($!)
wait_port "$port"

mkdir -p "$shots/$flow"
first_guid=""
IFS=':' read -r -a scripts <<<"$script"
for one in "${scripts[@]}"; do
  "$bin/kelvara" --headless --data-dir "$work/data" --server-url "http://127.0.0.1:$port/api/" \
    --storage-url "http://127.0.0.1:$s3port" --script "$one" --screenshot-dir "$shots/$flow" \
    || { tail -n 40 "$work/devserver.log" >&2; fail "the flow failed in $one"; }
  [ -z "$first_guid" ] && first_guid="$(guid_of)"
done
api="http://127.0.0.1:$port/api"
case "$mode" in
  profile)
    python3 - "$api" "$first_guid" <<'PY' || fail "the server does not hold the changes"
import json, sys, urllib.request
api, guid = sys.argv[1:3]
user = json.load(urllib.request.urlopen(f"{api}/gamestate/{guid}"))["Item2"]["User"]
assert user["UserName"] == "Katherine Jo", user["UserName"]
assert user["UserMotto"] == "Small steps every day", user["UserMotto"]
assert user["PlayerAvatarPath"] == "Preconfigured/Avatars/avatar_01.png", user["PlayerAvatarPath"]
PY
    echo "server_check: name, motto and avatar are at the server" ;;
  reset)
    [ -f "$work/data/LocalUserData.json" ] || fail "no user data after the next start"
    second_guid="$(guid_of)"
    [ "$second_guid" != "$first_guid" ] || fail "the next start kept the GUID $first_guid"
    python3 - "$api" "$first_guid" <<'PY' || fail "the first player is still known to the server"
import json, sys, urllib.request
api, guid = sys.argv[1:3]
answer = json.load(urllib.request.urlopen(f"{api}/gamestate/user_exists/{guid}"))
assert answer["IsLoggedIn"] is False, answer
PY
    echo "server_check: the player is gone at the server; new GUID $second_guid" ;;
  *) fail "unknown mode $mode" ;;
esac
