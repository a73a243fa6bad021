#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test under CTest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
build=${TARROW_BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh" -DTARROW_BUILD_TESTS=ON
cd "$build"
ctest --output-on-failure --no-tests=error -j "$(nproc)" --timeout 600
