#!/usr/bin/env bash
# The project's commands: run, test, build. Each installs what is missing first.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$ROOT"

DEB_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libcurl4-openssl-dev libsimdjson-dev libboost1.81-dev libboost-json1.81-dev
  libpugixml-dev libssl-dev zlib1g-dev libzxing-dev libicu-dev libfmt-dev libcli11-dev
  libcpp-httplib-dev libsqlite3-dev fonts-dejavu-core fonts-wqy-microhei
  libgtest-dev libgmock-dev libbenchmark-dev python3 python3-botocore
)

usage() {
  cat <<USAGE
usage: ./kelvara.sh COMMAND [ARGS...]
  run [CLIENT-OPTIONS]   build (optimised), start the object store and the reference server
                         on loopback, seed the demo and start the client against them; without
                         a display it plays the guided demo and saves a screenshot of each screen
  test [CTEST-ARGS]      build with sanitizers, start the peers and run every test
  test release [CTEST-ARGS]
                         build the optimised programs and run the scripted flows (ctest -L e2e)
                         on them, so the flows are known to mean the same on both builds
  build [release|test]   install what is missing and build only
USAGE
}

log() { printf '[kelvara.sh] %s\n' "$*" >&2; }

ensure_packages() {
  local missing=()
  for p in "${DEB_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  # Node.js may come from elsewhere than Debian; only a machine without it gets Debian's.
  command -v node >/dev/null 2>&1 || missing+=(nodejs)
  command -v npm >/dev/null 2>&1 || missing+=(npm)
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    log "missing Debian packages: ${missing[*]}"
    log "install them with: sudo apt-get install ${missing[*]}"
    exit 1
  fi
  log "installing ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}

ensure_npm_peer() {
  local dir="$ROOT/tools/s3"
  [ -f "$dir/package.json" ] || return 0
  if [ ! -d "$dir/node_modules" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    log "installing the object store peer (npm ci)"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  fi
}

job_count() { echo "${KELVARA_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }

build_tree() { # build_tree DIR TYPE SANITIZE TARGET [CMAKE-OPTIONS...]
  local dir="$1" type="$2" san="$3" target="$4"; shift 4
  cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DKELVARA_SANITIZE="$san" "$@" >/dev/null
  cmake --build "$ROOT/$dir" -j "$(job_count)" --target "$target"
}

build_test() { build_tree build Debug ON all -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1"; }
build_release() { build_tree build-release Release OFF "${1:-all}"; }

# Peers: the object store and the reference server, on free loopback ports.
source "$ROOT/tools/peers.sh"

cmd="${1:-}"
[ $# -gt 0 ] && shift
case "$cmd" in
  run)
    ensure_packages; ensure_npm_peer; build_release kelvara_programs
    peers_run "$ROOT/build-release" "$@"
    ;;
  test)
    ensure_packages; ensure_npm_peer
    if [ "${1:-}" = release ]; then
      shift
      build_release kelvara_programs
      peers_test "$ROOT/build-release" -L e2e "$@"
    else
      build_test
      peers_test "$ROOT/build" "$@"
    fi
    ;;
  build)
    ensure_packages; ensure_npm_peer
    case "${1:-release}" in
      release) build_release ;;
      test) build_test ;;
      *) usage; exit 2 ;;
    esac
    ;;
  -h|--help|help) usage ;;
  *) usage; exit 2 ;;
esac
