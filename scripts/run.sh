#!/usr/bin/env bash
# Installs what is missing, builds and starts TarrowMac. Without a display it runs headless
# (offscreen, simulated platform).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh" -DTARROW_BUILD_TESTS=OFF -DTARROW_BUILD_BENCHMARKS=OFF
build=${TARROW_BUILD_DIR:-$root/build}
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
  export TARROW_PLATFORM=${TARROW_PLATFORM:-sim}
fi
exec "$build/bin/TarrowMac" "$@"
