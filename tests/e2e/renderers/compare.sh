#!/usr/bin/env bash
# The demo tour drawn by the software renderer and by the machine's accelerated one (headless,
# in a hidden window) must show the same screens: in every screenshot at most 3 % of the pixels
# may differ by more than 8 levels (the accelerated renderer filters turned cards' textures where
# the software one takes the nearest texel, so their edges differ a little).
# Skipped (exit 77) with no display and no Xvfb to start one, or no accelerated renderer.
# usage: compare.sh BIN_DIR SHOTS PHOTO
set -euo pipefail
bin="$1" shots="$2" photo="$3"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
if [ -z "${DISPLAY:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "renderers: no display and no Xvfb, skipped"; exit 77; }
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "${BASH_SOURCE[0]}" "$@"
fi
tour="$ROOT/tools/demo/tour.script"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
if ! bash "$ROOT/tests/e2e/run_flow.sh" "$bin" renderers-accelerated "$tour" "$shots" \
    --camera-image "$photo" --renderer accelerated >"$out" 2>&1; then
  if grep -q "no accelerated renderer" "$out"; then
    echo "renderers: no accelerated renderer here, skipped"
    exit 77
  fi
  tail -n 30 "$out"
  exit 1
fi
grep -m1 "Drawing with" "$out" || true
bash "$ROOT/tests/e2e/run_flow.sh" "$bin" renderers-software "$tour" "$shots" \
  --camera-image "$photo" --renderer software >"$out" 2>&1 || { tail -n 30 "$out"; exit 1; }
rc=0 count=0
for a in "$shots"/renderers-software/*.png; do
  name="$(basename "$a")" b="$shots/renderers-accelerated/$name"
  [ -f "$b" ] || { echo "$name: no accelerated screenshot"; rc=1; continue; }
  count=$((count + 1))
  said="$("$bin/kelvara-tool" compare --tolerance 8 "$a" "$b" || true)"
  off="$(sed -n 's/^\([0-9][0-9]*\) pixels differ.*/\1/p' <<<"$said" | head -n1)"
  if [ -n "$off" ]; then
    total="$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); w,h=struct.unpack(">II",d[16:24]); print(w*h)' "$a")"
    if [ $((off * 100)) -gt $((total * 3)) ]; then
      echo "$name: $said (over 3 %)"
      rc=1
    else
      echo "$name: $said"
    fi
  else
    echo "$name: $said"
  fi
done
[ "$count" -gt 0 ] || { echo "renderers: no screenshots to compare"; exit 1; }
exit $rc
