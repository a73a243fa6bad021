#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds what the tests need and runs every test
# under CTest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh" --tests
bash "$root/scripts/check-format.sh"
build=${TARROW_BUILD_DIR:-$root/build}
# Benchmarks are programs to run by hand: configure with -DTARROW_BUILD_BENCHMARKS=ON for them.
bash "$root/scripts/build.sh" -DTARROW_BUILD_TESTS=ON -DTARROW_BUILD_BENCHMARKS=OFF
cd "$build"
ctest --output-on-failure --no-tests=error -j "$(nproc)" --timeout 600
