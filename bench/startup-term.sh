#!/usr/bin/env bash
# How long the program takes to end after a TERM that arrives during start-up (the goal: within
# 1 s at any moment after the handler is in), and how often a TERM still meets the default action.
# Run by hand: bash bench/startup-term.sh [build folder] [launches]
# Each launch gets a private home and runs offline, on $DISPLAY when there is one (as users run it;
# e.g. under tests/support/run-with-xvfb.sh 1024x768x24), else headless; it is sent TERM after a
# delay that sweeps 0-3 s. The table shows the delay, the time to exit and how it ended.
set -uo pipefail
build=${1:-build}
launches=${2:-30}
platform=offscreen
[ -n "${DISPLAY:-}" ] && platform=xcb
app=$build/bin/TarrowMac
[ -x "$app" ] || { echo "no $app; build first" >&2; exit 1; }
worst=0
killed=0
for i in $(seq 1 "$launches"); do
  home=$(mktemp -d)
  delay=$(awk -v i="$i" -v n="$launches" 'BEGIN { printf "%.2f", 3.0 * (i - 1) / n }')
  env -u TARROW_BACKEND_URL HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=$platform TARROW_PLATFORM=sim "$app" >/dev/null 2>&1 &
  pid=$!
  sleep "$delay"
  sent=$(date +%s%N)
  kill -TERM "$pid" 2>/dev/null
  wait "$pid"
  status=$?
  ms=$((($(date +%s%N) - sent) / 1000000))
  [ "$ms" -gt "$worst" ] && worst=$ms
  how="status $status"
  [ "$status" -eq 143 ] && how="killed by the default action" && killed=$((killed + 1))
  printf '%5ss  %6d ms  %s\n' "$delay" "$ms" "$how"
  rm -rf "$home"
done
echo "worst: $worst ms; ended by the default action: $killed of $launches"
