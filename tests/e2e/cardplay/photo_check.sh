#!/usr/bin/env bash
# The photo flow with its outcome checked outside the client: the photo lies in the object
# store under the evidence key, the game server knows that key for the card, and the gallery
# holds the copy. Runs its own object store and reference server so both can be asked
# afterwards.
# usage: photo_check.sh BIN_DIR SCRIPTS SHOTS CAMERA_IMAGE (SCRIPTS: one start each, joined by ":")
set -euo pipefail
bin="$1" script="$2" shots="$3" image="$4"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/kelvara-e2e-photo.XXXXXX")"
pids=()
cleanup() {
  for pid in "${pids[@]:-}"; do [ -n "$pid" ] && kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -n "${KEEP_WORK:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "photo_check: $*" >&2; exit 1; }
log() { printf 'photo_check: %s\n' "$*" >&2; }
ROOT="$root"
source "$root/tools/peers.sh"

store_start "$work/s3" "$work/s3.log" || fail "no object store"
pids+=("$STORE_PID")
s3port="${STORE_URL##*:}"
server_start "$bin" "$work/devserver.db" "$work/devserver.log" 0 --storage-url "$STORE_URL" || fail "no reference server"
pids+=("$SERVER_PID")
port="$SERVER_PORT"

mkdir -p "$shots/cardplay_photo_card"
IFS=':' read -r -a scripts <<<"$script"
for one in "${scripts[@]}"; do
  XDG_PICTURES_DIR="$work/Pictures" "$bin/kelvara" --headless --data-dir "$work/data" \
    --server-url "http://127.0.0.1:$port/api/" --storage-url "http://127.0.0.1:$s3port" \
    --script "$one" --screenshot-dir "$shots/cardplay_photo_card" --camera-image "$image" \
    || { tail -n 40 "$work/devserver.log" >&2; fail "the flow failed in $one"; }
done

# The object: exactly one photo under the challenge, the team and the card's name.
photos=$(cd "$work/s3/kelvara" 2>/dev/null && find UserGenerated/Photos -name '*.jpg._S3rver_object' | sed 's/\._S3rver_object$//')
[ "$(echo "$photos" | grep -c .)" = 1 ] || fail "expected one photo in the store, found: $photos"
echo "$photos" | grep -Eq '^UserGenerated/Photos/[0-9]+/[0-9]+/NewRoute/[0-9]+\.jpg$' || fail "unexpected key $photos"
# The server: the played card carries that key.
guid=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["UserGuid"])' "$work/data/LocalUserData.json")
python3 - "$port" "$guid" "$photos" <<'PY' || fail "the server does not have the key"
import json, sys, urllib.request
port, guid, key = sys.argv[1:4]
state = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/api/gamestate/{guid}"))
cards = state["Item2"]["User"]["ChallengeState"]["CardStates"]
assert any(c.get("PhotoUrl") == key for c in cards), [c.get("PhotoUrl") for c in cards]
PY
# The gallery copy, under the photo's own name.
name=$(basename "$photos")
[ -f "$work/Pictures/Kelvara/$name" ] || fail "no gallery copy $name (gallery: $(find "$work/Pictures" 2>/dev/null | tr "\n" " "))"
echo "photo_check: $photos in the store, at the server and in the gallery"
