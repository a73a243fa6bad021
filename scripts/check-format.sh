#!/usr/bin/env bash
# Fails when a C++ file of the repository differs from what .clang-format gives.
# With --fix, formats them in place instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if ! command -v clang-format >/dev/null; then
  echo "format: clang-format is not installed (bash scripts/deps.sh --tests installs it)" >&2
  exit 1
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 50 clang-format -i
  exit 0
fi
if ! printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 50 clang-format --dry-run --Werror 2>/tmp/tarrow-format.$$; then
  grep -E '^[^ ].*: (error|warning):' /tmp/tarrow-format.$$ | cut -d: -f1 | sort -u | sed 's/^/not formatted: /'
  rm -f /tmp/tarrow-format.$$
  echo "Run: bash scripts/check-format.sh --fix" >&2
  exit 1
fi
rm -f /tmp/tarrow-format.$$
echo "format: every C++ file matches .clang-format"
