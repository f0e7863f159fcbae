#!/usr/bin/env bash
# start.sh PORT DIR: runs the object store on 127.0.0.1:PORT in the foreground, objects kept
# in DIR, with the bucket "kelvara" created when missing. Run `npm ci` here first.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 PORT DIR" >&2
  exit 2
fi
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
BIN="$HERE/node_modules/s3rver/bin/s3rver.js"
if [ ! -f "$BIN" ]; then
  echo "object store not installed: run 'npm ci' in $HERE" >&2
  exit 1
fi
mkdir -p "$2"
exec node "$BIN" --address 127.0.0.1 --port "$1" --directory "$2" \
  --no-vhost-buckets --configure-bucket kelvara
