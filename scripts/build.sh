#!/usr/bin/env bash
# Configures and builds into ./build (or $TARROW_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARROW_BUILD_DIR:-$root/build}
jobs=${TARROW_JOBS:-$(nproc)}
# Let the compile cache serve any checkout folder (a fresh clone elsewhere hits the same entries).
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-3G}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j "$jobs"
